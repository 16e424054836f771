// Reopening the port at the rate BaudSel shows.
#pragma once

#include <cstdint>
#include <string>

#include "serialline/com_port.h"

namespace shell {

// Reopens port `portNumber` with the rate text as it stands and short
// time-outs, so that a poll or a typed byte never holds the window for long.
void ReopenAtBaud(serva::ComPort& port, std::int32_t portNumber, const std::string& baudText);

}  // namespace shell
