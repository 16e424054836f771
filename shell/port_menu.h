// The COM menu: which of COM1..COM9 is open, shown by the items' ticks.
#pragma once

#include <string>

namespace shell {

inline constexpr int kComItems = 9;

// The one thing the port logic needs of the menu.
class ComTicks {
 public:
  virtual ~ComTicks() = default;
  virtual void setComTick(int port, bool ticked) = 0;  // port 1..9
};

// "COM<n>:9600,N,8,1" for n = 1..9.
std::string MenuPortDescription(int port);

// Closes the port, clears all ticks, opens PortNumber's port at 9600 baud and
// ticks its item when that worked; then time-outs of 300 ms and RTS active.
// True when the port was opened.
bool OpenMenuPort(ComTicks& ticks);

// The COM item of `port`: PortNumber := port, OpenMenuPort, and PortNumber 0
// when the port would not open.
void ComItemClick(int port, ComTicks& ticks);

}  // namespace shell
