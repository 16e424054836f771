#include "shell/torvik_program.h"

#include <QApplication>
#include <optional>
#include <string>
#include <vector>

#include "desktop/display_check.h"
#include "desktop/platform_start.h"
#include "ftdi/driver_choice.h"
#include "ftdi/open_hint.h"
#include "ftdi/stderr_notes.h"
#include "isp/programmer.h"
#include "shell/cli/command_line.h"
#include "shell/cli/run_command_line.h"
#include "shell/common/serva_waits.h"
#include "shell/window/main_window.h"
#include "shell/window/qt_command_ui.h"
#include "shell/window/window_desktop.h"
#include "shell/window/window_stop.h"

namespace shell {

int RunTorvik(int argc, char** argv) {
  // A command runs before any Qt application object exists: it needs no
  // display, and a script or a CI job may have none.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ftdi::DriverChoice driver = ftdi::DriverChoiceFromEnvironment();
  if (!cli::OpensWindow(args)) {
    return cli::RunCommandLine(args, driver);
  }
  if (!desktop::WindowCanOpen(argc, argv, "torvik", "; Befehle: torvik --help")) return 1;
  return RunTorvikWindow(argc, argv, driver, [](Form1& window) {
    window.show();
    return QApplication::exec();
  });
}

int RunTorvikWindow(int argc, char** argv, const ftdi::DriverChoice& driver,
                    const std::function<int(Form1&)>& use) {
  std::optional<desktop::PlatformStartGuard> startGuard(std::in_place);
  QApplication app(argc, argv);  // takes Qt's own options (-platform, -style, ...)
  startGuard.reset();
  SetUpTorvikDesktop(app);
  // The FTDI driver is made once, here, from the program's choice; the
  // programming commands get it, and the window's error box, from this one
  // programmer. A stop signal (logging out mid-upload) makes its next call
  // fail, so the release steps run before the window closes. What the driver
  // is told beside its statuses goes to stderr, as the hint after a failed
  // open.
  ftdi::StderrNotes notes;
  const auto chosen = StoppableOnSignals(ftdi::ChooseFtdiDriver(driver, notes));
  QtCommandUi commandUi([&chosen] { return ftdi::OpenHintLine(chosen->lastOpenFailure()); });
  ServaWaits waits;
  isp::Programmer programmer(*chosen, commandUi, waits);
  Form1 window(programmer);
  return use(window);
}

}  // namespace shell
