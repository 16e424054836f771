/*
 * Closes the current port and clears the ticks before trying the chosen one, so a failed attempt
 * leaves no item ticked.
 */
#include "shell/window/port_menu.h"

#include "serialline/com_description.h"

namespace shell {

bool OpenMenuPort(serva::ComPort& port, std::int32_t portNumber, ComTicks& ticks) {
  port.closeCom();
  for (int item = 1; item <= kComItems; ++item) ticks.setComTick(item, false);
  bool opened = false;
  if (portNumber >= 1 && portNumber <= kComItems) {
    opened = port.openCom(serva::ComDescription(portNumber, "9600")) == 1;
    if (opened) ticks.setComTick(portNumber, true);
  }
  // Both act on no port when nothing opened.
  port.timeouts(300);
  port.rts(1);
  return opened;
}

bool ComItemClick(serva::ComPort& port, int item, std::int32_t& portNumber, ComTicks& ticks) {
  portNumber = item;
  const bool opened = OpenMenuPort(port, portNumber, ticks);
  // With the number at 0, a later OpenMenuPort tries no port until an item is chosen again.
  if (!opened) portNumber = 0;
  return opened;
}

}  // namespace shell
