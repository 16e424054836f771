// What the window tests share: a fresh current directory per test, a window
// built in it, and a count of settings writes. Their modal windows are
// answered by the one test_support::ModalDispatcher each test program has.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "shell/window/main_window.h"
#include "tests/support/torvik_window.h"

class QTabBar;

namespace shell::testing {

// Makes a new temporary folder the current directory; goes back on destruction.
class TempCwd {
 public:
  TempCwd();
  ~TempCwd();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  void put(const QString& name, const QByteArray& bytes) const;
  QByteArray read(const QString& name) const;

 private:
  QString previous_;
  QTemporaryDir dir_;
};

// Counts the times TORVIK.ini was written and closed in a folder.
class SettingsWriteCounter {
 public:
  explicit SettingsWriteCounter(const QString& folder);
  ~SettingsWriteCounter();
  int writes();

 private:
  int fd_ = -1;
  int writes_ = 0;
};

// What the process writes on stderr while one lives: descriptor 2 goes to a
// file and comes back on destruction.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // The lines written so far.
  QStringList lines() const;

 private:
  QTemporaryDir dir_;
  int saved_ = -1;
};

// A window built as the program builds it, shown, its first events handled.
std::unique_ptr<test_support::TorvikWindow> ShowNewWindow();

QTabBar* TabsOf(Form1& window);
// Clicks a tab as a user would; a disabled bar ignores it.
void ClickTab(Form1& window, int index);
// The names of the panels that are visible now.
QStringList VisiblePanels(Form1& window);

}  // namespace shell::testing
