#include "shell/torvik_program.h"

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"
#include "isp/programmer.h"
#include "shell/cli/command_line.h"
#include "shell/cli/console.h"
#include "shell/cli/run_command_line.h"
#include "shell/main_window.h"
#include "shell/qt_command_ui.h"
#include "shell/window_desktop.h"

namespace shell {

int RunTorvik(int argc, char** argv) {
  // A command runs before any Qt application object exists: it needs no
  // display, and a script or a CI job may have none.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!cli::OpensWindow(args)) {
    return cli::RunCommandLine(args, std::cout, std::cerr, cli::StderrIsTerminal());
  }
  return RunTorvikWindow(argc, argv, [](Form1& window) {
    window.show();
    return QApplication::exec();
  });
}

int RunTorvikWindow(int argc, char** argv, const std::function<int(Form1&)>& use) {
  QApplication app(argc, argv);  // takes Qt's own options (-platform, -style, ...)
  SetUpTorvikDesktop(app);
  // The FTDI driver is chosen once, here, by TORVIK_FTDI; the programming
  // commands get it, and the window's error box, from this one programmer.
  const auto driver = ftdi::FtdiDriverFromEnvironment();
  QtCommandUi commandUi;
  isp::Programmer programmer(*driver, commandUi);
  Form1 window(programmer);
  return use(window);
}

}  // namespace shell
