// Reopening the port at the rate BaudSel shows.
#pragma once

#include <cstdint>
#include <string>

#include "shell/terminal/terminal_port.h"

namespace shell {

// "COM" + port number + ":" + rate text + ",N,8,1".
std::string baudDescription(std::int32_t portNumber, const std::string& baudText);

// Reopens port `portNumber` with the rate text as it stands and short
// time-outs, so that a poll or a typed byte never holds the window for long.
void reopenAtBaud(TerminalPort& port, std::int32_t portNumber, const std::string& baudText);

}  // namespace shell
