// The COM menu: which of COM1..COM9 is open, shown by the items' ticks.
#pragma once

#include <cstdint>

#include "serialline/com_port.h"
#include "shell/common/com_items.h"

namespace shell {

// The one thing the port logic needs of the menu.
class ComTicks {
 public:
  virtual ~ComTicks() = default;
  virtual void setComTick(int port, bool ticked) = 0;  // port 1..9
};

// Closes the port, clears all ticks, opens port `portNumber` at 9600 baud
// and ticks its item when that worked; then time-outs of 300 ms and RTS
// active. True when the port was opened.
bool OpenMenuPort(serva::ComPort& port, std::int32_t portNumber, ComTicks& ticks);

// The COM item of `item`: portNumber := item, OpenMenuPort, and portNumber 0
// when the port would not open. True when it opened.
bool ComItemClick(serva::ComPort& port, int item, std::int32_t& portNumber, ComTicks& ticks);

}  // namespace shell
