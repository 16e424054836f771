// The board's virtual clock: wall time (steady_clock) plus "blocking debt".
//
// A real FT232R's write does not return before its bytes have left for the
// pins at the programmed pace. The virtual chip returns at once instead, and
// adds the time the write would have taken to the debt, so every later event
// is judged as if the host had really waited. A host that waits DELAY 20 ms
// after a page still shows a target that had its 4.5 ms; a host that does not
// wait still hits the busy window, exactly as on the bench, and no run costs
// wall time beyond what the host itself spends.
#pragma once

#include <functional>

#include "virtualboard/board_pins.h"

namespace vboard {

class VirtualClock {
 public:
  // `wall` gives monotonic wall time in nanoseconds; the default reads
  // std::chrono::steady_clock. Tests put a hand-stepped clock here.
  explicit VirtualClock(std::function<Nanos()> wall = {});

  Nanos now() const;
  // Books `duration` of busy chip time from now on; returns its start.
  Nanos occupy(Nanos duration);
  void setWall(std::function<Nanos()> wall);
  // Off: the wall time already contains the chip's time (its writes really
  // took it), so occupy books nothing.
  void setBooking(bool on) { booking_ = on; }

 private:
  std::function<Nanos()> wall_;
  Nanos debt_ = 0;
  bool booking_ = true;
};

Nanos SteadyNow();

}  // namespace vboard
