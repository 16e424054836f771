// The board tool's COM port number: 1..9 for COM1..COM9, 0 for none.
// Set only at window creation (from TORVIK.ini) and by the COM menu items;
// the terminal builds its port descriptions from it.
#pragma once

#include <cstdint>

namespace shell {
extern std::int32_t PortNumber;
}
