// The board tool's window as its main builds it, for window tests: the
// desktop set up by the program's own function (Qt's German texts, the form's
// font), the FTDI driver chosen by TORVIK_FTDI (behind a socket a test can
// plug a board into) with its notes on stderr, the Qt error box, SERVA's
// clock, and one programmer for the window's life. Tests of the start itself
// go through shell::RunTorvik.
#pragma once

#include <QApplication>
#include <memory>

#include "ftdi/driver_choice.h"
#include "ftdi/stderr_notes.h"
#include "isp/programmer.h"
#include "shell/common/serva_waits.h"
#include "shell/window/main_window.h"
#include "shell/window/qt_command_ui.h"
#include "shell/window/window_desktop.h"
#include "shell/window/window_stop.h"
#include "tests/support/pluggable_driver.h"

namespace test_support {

// What the window runs on; constructed before the window (base order). The
// socket stands where main has the chosen driver, under the same stop on
// signals.
struct WindowPrograms {
  WindowPrograms()
      : chosen(ftdi::ChooseFtdiDriver(ftdi::DriverChoiceFromEnvironment(), notes)),
        socket(new PluggableDriver(*chosen)),
        driver(shell::StoppableOnSignals(std::unique_ptr<ftdi::FtdiDriver>(socket))),
        programmer(*driver, commandUi, waits) {
    shell::SetUpTorvikDesktop(*qApp);
  }
  ftdi::StderrNotes notes;
  std::unique_ptr<ftdi::FtdiDriver> chosen;
  PluggableDriver* socket;  // owned by `driver`
  std::unique_ptr<ftdi::FtdiDriver> driver;
  shell::QtCommandUi commandUi;
  shell::ServaWaits waits;
  isp::Programmer programmer;
};

class TorvikWindow : private WindowPrograms, public shell::Form1 {
 public:
  TorvikWindow() : shell::Form1(programmer) {}
  // Puts a board on the window's FTDI socket, or takes it off (nullptr).
  void plugBoard(ftdi::FtdiDriver* board) { socket->plug(board); }
};

}  // namespace test_support
