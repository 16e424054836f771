/*
 * Holds the shared port number, which starts as no port.
 */
#include "shell/port_number.h"

namespace shell {
std::int32_t PortNumber = 0;
}
