// Stop signals while the window runs: SIGTERM and SIGHUP when the user logs
// out or the terminal that started the window closes, SIGINT (Ctrl+C there)
// and SIGQUIT. Killed in the middle of an upload, the tool would leave the
// target held in reset and, on a real chip, ftdi_sio detached. So the first
// signal only asks for a stop: a running command fails at its next chip call
// (no box: nobody may be there to close it), its release steps still run,
// and then the window closes as if its close button was pressed; an idle
// window closes at once. The program ends with 128 + the signal's number. A
// second SIGINT, SIGTERM or SIGQUIT ends it at once; a second SIGHUP does
// not, since a closing session may send it more than once.
#pragma once

#include <memory>

#include "ftdi/ftdi_driver.h"

class QWidget;

namespace shell {

// For main: installs the handlers and returns the driver the window's
// commands run on, `chosen` with its next call failing after a stop signal.
std::unique_ptr<ftdi::FtdiDriver> StoppableOnSignals(std::unique_ptr<ftdi::FtdiDriver> chosen);

// For the window's start: closes `window` once a stop signal came (after the
// running command, if one runs; an open modal box or dialog is closed
// first), and makes the event loop end with 128 + the signal's number.
// Without StoppableOnSignals it does nothing.
void CloseOnStopSignal(QWidget& window);

// A stop signal came; 128 + its number, or 0.
bool WindowStopRequested();
int WindowStopStatus();

}  // namespace shell
