// The rates a Linux serial line takes by number, and their termios speed
// codes. One table for the library, the virtual board's port and the tests:
// a rate outside it cannot be set on the line, so it is refused rather than
// replaced by another.
#ifndef SERIALLINE_BAUD_RATES_H
#define SERIALLINE_BAUD_RATES_H

#include <termios.h>

#include <cstdint>
#include <optional>

namespace serva {

// The speed code for `baud`; nullopt for a rate termios has no code for.
std::optional<speed_t> SpeedCodeOf(std::uint32_t baud);

// The rate in baud of a speed code; nullopt for B0 (hang up) and for codes
// outside the table.
std::optional<std::uint32_t> BaudOf(speed_t code);

}  // namespace serva

#endif
