// The board tool without its window: one command from the command line, on
// the same programmer and isp/ sequences the window uses, without Qt (no
// display is needed). Messages and progress go to `err`; only --help and
// --version answer on `out`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// `args` without the program name; `environment`: the program's driver
// choice from its environment, whose chip --device replaces for the command; `terminal`:
// `err` is a terminal, so the progress bar is drawn. Returns the exit status.
int RunCommandLine(const std::vector<std::string>& args, const ftdi::DriverChoice& environment,
                   std::ostream& out, std::ostream& err, bool terminal);

// The same on the process's stdout and stderr, as the program runs it: a
// write into a pipe nobody reads gives way to a stop signal.
int RunCommandLine(const std::vector<std::string>& args, const ftdi::DriverChoice& environment);

std::string UsageText();
std::string VersionText();

}  // namespace cli
