/*
 * Opens the port named by PortNumber and keeps the menu's ticks in step: all ticks are cleared
 * first, so at most one item is ticked afterwards.
 */
#include "shell/port_menu.h"

#include "serialline/serva.h"
#include "shell/port_number.h"

namespace shell {

std::string MenuPortDescription(int port) {
  return "COM" + std::to_string(port) + ":9600,N,8,1";
}

bool OpenMenuPort(ComTicks& ticks) {
  CLOSECOM();
  for (int port = 1; port <= kComItems; ++port) ticks.setComTick(port, false);
  bool opened = false;
  if (PortNumber >= 1 && PortNumber <= kComItems) {
    opened = OPENCOM(MenuPortDescription(PortNumber).c_str()) == 1;
    if (opened) ticks.setComTick(PortNumber, true);
  }
  // Both act on no port when nothing opened.
  TIMEOUTS(300);
  RTS(1);
  return opened;
}

void ComItemClick(int port, ComTicks& ticks) {
  // Set before the call, because OpenMenuPort takes the port from it.
  PortNumber = port;
  if (!OpenMenuPort(ticks)) PortNumber = 0;
}

}  // namespace shell
