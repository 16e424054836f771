// `torvik terminal` and `torvik monitor`: the Terminal tab without the
// window, on the same COM port seam and with the same code page rules.
// terminal is for a person at a terminal, monitor for scripts.
#pragma once

#include <functional>

#include "serialline/com_port.h"
#include "shell/cli/command_line.h"
#include "shell/cli/console.h"

namespace cli {

// What the port commands work with besides the console: the port seam, the
// descriptors of the keyboard and of the received text (and whether the
// latter was closed when the tool started: /dev/null in its place reaches
// nobody), and, for
// monitor --reset, a reset of the target through the FTDI chip that runs
// its argument while the target is held (true when it went through; it says
// why when not).
struct PortCommandContext {
  serva::ComPort& port;
  Console& console;
  int keyboardFd;
  int outputFd;
  bool outputClosedAtStart;
  std::function<bool(const std::function<void()>& whileHeld)> resetTarget;
};

int TerminalCommand(const PortOptions& options, PortCommandContext& context);
int MonitorCommand(const PortOptions& options, PortCommandContext& context);

}  // namespace cli
