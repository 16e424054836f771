// `torvik terminal` and `torvik monitor`: the Terminal tab without the
// window, on the same COM port seam and with the same code page rules.
// terminal is for a person at a terminal, monitor for scripts.
#pragma once

#include <functional>

#include "ftdi/driver_choice.h"
#include "serialline/mapped_com_port.h"
#include "shell/cli/command_line.h"
#include "shell/cli/console.h"

namespace cli {

// What the port commands work with besides the console: the port seam over
// SERVA's logic in this program (so that the board's port can be given a COM
// number for the command alone), the driver choice (whose board's port is
// taken when none is named), the descriptors of the keyboard and of the
// received text (and whether the latter was closed when the tool started:
// /dev/null in its place reaches nobody), and, for monitor --reset, a reset
// of the target through the FTDI chip that runs its argument while the
// target is held (true when it went through; it says why when not).
struct PortCommandContext {
  serva::MappedComPort& port;
  const ftdi::DriverChoice& driverChoice;
  Console& console;
  int keyboardFd;
  int outputFd;
  bool outputClosedAtStart;
  std::function<bool(const std::function<void()>& whileHeld)> resetTarget;
};

int TerminalCommand(const PortOptions& options, PortCommandContext& context);
int MonitorCommand(const PortOptions& options, PortCommandContext& context);

}  // namespace cli
