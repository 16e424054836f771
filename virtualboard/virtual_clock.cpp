// See virtual_clock.h: wall time plus the time the chip's writes would have
// blocked the caller.
#include "virtualboard/virtual_clock.h"

#include <chrono>
#include <utility>

namespace vboard {

Nanos SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

VirtualClock::VirtualClock(std::function<Nanos()> wall) {
  setWall(std::move(wall));
}

void VirtualClock::setWall(std::function<Nanos()> wall) {
  wall_ = wall ? std::move(wall) : std::function<Nanos()>(SteadyNow);
}

Nanos VirtualClock::now() const {
  return wall_() + debt_;
}

Nanos VirtualClock::occupy(Nanos duration) {
  const Nanos start = now();
  if (booking_ && duration > 0) debt_ += duration;
  return start;
}

}  // namespace vboard
