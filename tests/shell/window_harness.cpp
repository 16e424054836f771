/*
 * Gives each window test a throwaway current directory, a count of TORVIK.ini writes, a record of
 * stderr and real mouse clicks on the tabs. A test makes TempCwd first and puts its files there,
 * then calls ShowNewWindow, so the window starts in that folder. The window's parts are found by
 * object name, so renaming one in the window breaks the lookups here. The directory and descriptor
 * 2 belong to the whole process, and the destructors put them back.
 */
#include "tests/shell/window_harness.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "serialline/serva.h"

namespace shell::testing {

TempCwd::TempCwd() : previous_(QDir::currentPath()) {
  QDir::setCurrent(dir_.path());
}

TempCwd::~TempCwd() {
  CLOSECOM();  // the next test starts with the port closed, as the tool does
  // Runs before dir_ is destroyed, so the folder is no longer the current directory when it is
  // removed.
  QDir::setCurrent(previous_);
}

void TempCwd::put(const QString& name, const QByteArray& bytes) const {
  QFile f(file(name));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A missing file and an empty one both give an empty array.
QByteArray TempCwd::read(const QString& name) const {
  QFile f(file(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SettingsWriteCounter::SettingsWriteCounter(const QString& folder) {
  // Non-blocking, so writes() can drain the queue and return instead of waiting for a next event.
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // A write ends in a temp file renamed to TORVIK.ini (or, in a folder the
  // user may not write, in the file itself being closed). Opens are watched
  // too: inotify merges identical events that follow one another unread,
  // and an open between two writes keeps them apart.
  if (fd_ >= 0)
    ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                        IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO);
}

SettingsWriteCounter::~SettingsWriteCounter() {
  if (fd_ >= 0) ::close(fd_);
}

int SettingsWriteCounter::writes() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && event->len > 0 &&
          std::strcmp(event->name, "TORVIK.ini") == 0)
        ++writes_;
      // The kernel pads the name and counts the padding in len: "TORVIK.ini" with its NUL is 11
      // bytes, len is 16, and the next event starts 32 bytes on.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // The total since construction, not since the last call.
  return writes_;
}

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  saved_ = ::dup(STDERR_FILENO);
  const int file = ::open(QFile::encodeName(dir_.filePath(QStringLiteral("stderr"))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file >= 0) {
    ::dup2(file, STDERR_FILENO);
    ::close(file);
  }
}

StderrCapture::~StderrCapture() {
  // Text still buffered must reach the file before descriptor 2 goes back.
  std::fflush(stderr);
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
}

QStringList StderrCapture::lines() const {
  std::fflush(stderr);
  QFile file(dir_.filePath(QStringLiteral("stderr")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::unique_ptr<test_support::TorvikWindow> ShowNewWindow() {
  auto window = std::make_unique<test_support::TorvikWindow>();
  window->show();
  QApplication::processEvents();
  return window;
}

QTabBar* TabsOf(Form1& window) {
  return window.findChild<QTabBar*>(QStringLiteral("TabControl1Tabs"));
}

void ClickTab(Form1& window, int index) {
  QTabBar* tabs = TabsOf(window);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

QStringList VisiblePanels(Form1& window) {
  QStringList visible;
  // The result follows this order, and a panel that is not found counts as hidden.
  for (const char* name : {"PanelStart", "PanelProgram", "PanelUpload", "PanelTerminal"}) {
    auto* panel = window.findChild<QWidget*>(QString::fromLatin1(name));
    if (panel && panel->isVisible()) visible << QString::fromLatin1(name);
  }
  return visible;
}

}  // namespace shell::testing
