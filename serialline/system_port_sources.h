// The real sources of the COM table: this process's environment, the user's
// ports.conf and the serial devices under /dev.
#ifndef SERIALLINE_SYSTEM_PORT_SOURCES_H
#define SERIALLINE_SYSTEM_PORT_SOURCES_H

#include <string>

#include "serialline/com_port_table.h"

namespace serva {

// $XDG_CONFIG_HOME/serva/ports.conf, or ~/.config/serva/ports.conf; empty
// when neither variable gives a folder.
std::string PortsConfPath();

PortSources SystemPortSources();

}  // namespace serva

#endif
