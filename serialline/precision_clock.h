// The millisecond clock: a monotonic tick counter, the length of its tick and
// a reference instant, and a delay that spins on it.
#ifndef SERIALLINE_PRECISION_CLOCK_H
#define SERIALLINE_PRECISION_CLOCK_H

#include <cstdint>

namespace serva {

struct TickCounter {
  std::int64_t (*rate)();  // ticks per second; 0 when there is no counter
  std::int64_t (*read)();  // the current reading, never decreasing
};

// CLOCK_MONOTONIC counted in nanoseconds.
TickCounter MonotonicCounter();

class PrecisionClock {
 public:
  // MsPerTick starts as the true tick length of the counter in use, so that
  // TIMEREAD and DELAY are right even before the first TIMEINIT.
  explicit PrecisionClock(TickCounter counter);

  // Takes the rate afresh and moves the reference instant to now. A counter
  // reporting no rate keeps the tick length it had.
  void init();
  double read() const;
  // Spins without sleeping or yielding until ms milliseconds have passed;
  // returns at once for an end the counter can never reach.
  void delay(double ms) const;

  double MsPerTick;
  std::int64_t ReferenceTicks = 0;

 private:
  TickCounter counter_;
};

}  // namespace serva

#endif
