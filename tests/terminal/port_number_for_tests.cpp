// The window owns PortNumber; the panel's tests stand in for it.
#include "shell/port_number.h"

namespace shell {
std::int32_t PortNumber = 0;
}
