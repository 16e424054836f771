// How long each bit-bang pin state of the FT232R lasts. FTDI's note gives 16
// pin states per unit of the baud rate; chips measure about 4, and FTDI's
// errata say single states last anywhere from 1/16 of the baud period up to
// a whole period unless the base rate is 3 MBaud. A fixed pace gives every
// state the same length; the uneven one draws each state's length from a
// seed, the same lengths for the same seed, so that a run can be repeated.
#pragma once

#include <cstdint>
#include <optional>

#include "virtualboard/board_pins.h"

namespace vboard {

class PinPace {
 public:
  // Pin states per second per unit of rate (4 or 16 on real chips).
  static PinPace Fixed(int statesPerRateUnit);
  // Each state between 1/16 of the baud period and a whole period.
  static PinPace Uneven(std::uint64_t seed);

  // The length of pin state `index` (counted since the chip was made) at
  // `rate`.
  Nanos stateNanos(std::uint64_t index, std::uint32_t rate) const;

 private:
  PinPace() = default;
  Nanos fixedTimesRate_ = 0;           // one state lasts this / rate...
  std::optional<std::uint64_t> seed_;  // ...unless it is drawn from here
};

}  // namespace vboard
