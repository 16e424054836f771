// The one line that follows a failed FT_Open, on the command line and on the
// window's stderr: what to check, in the user's words. The box keeps its own
// text.
#pragma once

#include <string>

#include "ftdi/open_failure.h"

namespace ftdi {

// "Hinweis: ..."; for kNone every usual cause at once.
std::string OpenHintLine(const OpenFailure& failure);

}  // namespace ftdi
