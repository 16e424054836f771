#include "serialline/precision_clock.h"

#include <time.h>

#include <limits>

namespace serva {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// The tick of the 1.193 MHz timer of the PC, for a counter that cannot tell
// its own rate.
constexpr double kPcTimerMsPerTick = 0.000838;

std::int64_t MonotonicRate() {
  return kNanosecondsPerSecond;
}

std::int64_t MonotonicReading() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

double MsPerTickOf(std::int64_t rate) {
  return 1000.0 / static_cast<double>(rate);
}

}  // namespace

TickCounter MonotonicCounter() {
  return {MonotonicRate, MonotonicReading};
}

PrecisionClock::PrecisionClock(TickCounter counter) : counter_(counter) {
  std::int64_t rate = counter_.rate();
  MsPerTick = rate > 0 ? MsPerTickOf(rate) : kPcTimerMsPerTick;
}

void PrecisionClock::init() {
  std::int64_t rate = counter_.rate();
  if (rate > 0) MsPerTick = MsPerTickOf(rate);
  // The reference reading comes last, so that the time spent above is not
  // counted.
  ReferenceTicks = counter_.read();
}

double PrecisionClock::read() const {
  std::int64_t elapsed = counter_.read() - ReferenceTicks;
  return static_cast<double>(elapsed) * MsPerTick;
}

void PrecisionClock::delay(double ms) const {
  double start = read();
  // The counter stops at its largest reading (CLOCK_MONOTONIC's nanoseconds
  // in 64 bits last 292 years from boot): an end beyond it, +inf among them,
  // would never be reached and the wait would spin for ever. Such a wait
  // returns at once, as NaN does (no comparison with NaN holds).
  const double lastReading = (static_cast<double>(std::numeric_limits<std::int64_t>::max()) -
                              static_cast<double>(ReferenceTicks)) *
                             MsPerTick;
  const double end = start + ms;
  if (!(end <= lastReading)) return;
  while (read() < end) {
  }
}

}  // namespace serva
