// torvik-snapshot <folder>: the four tabs of the board tool as PNG files.
// Meant for the offscreen platform (QT_QPA_PLATFORM=offscreen). It runs the
// window as the tool does, reading TORVIK.ini in the current directory, but
// never closes it, so the settings file is left as it was.
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "ftdi/driver_choice.h"
#include "isp/programmer.h"
#include "shell/main_window.h"
#include "shell/qt_command_ui.h"
#include "shell/snapshot/render_tabs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: torvik-snapshot <folder>\n");
    return 2;
  }
  if (!QDir().mkpath(args.at(1))) {
    std::fprintf(stderr, "torvik-snapshot: cannot create %s\n", qPrintable(args.at(1)));
    return 1;
  }
  const auto driver = ftdi::FtdiDriverFromEnvironment();
  shell::QtCommandUi commandUi;
  isp::Programmer programmer(*driver, commandUi);
  shell::Form1 window(programmer);
  const QStringList files = shell::RenderTabs(window, args.at(1));
  if (files.isEmpty()) {
    std::fprintf(stderr, "torvik-snapshot: cannot write into %s\n", qPrintable(args.at(1)));
    return 1;
  }
  for (const QString& file : files) std::printf("%s\n", qPrintable(file));
  return 0;
}
