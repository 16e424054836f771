// The read-back's rate from the target's clock.
//
// The ATmega32 needs each SCK phase, high and low, to last more than 2 CPU
// cycles (3 at 12 MHz and above, MinimumSckPhaseCycles). The link's shortest phase is SCK high: one
// pin state, 1 / (pace x rate) s. The rate is chosen so that this lasts at
// least kMargin times the minimum at the faster pace an FT232R may have; on a
// chip at the measured pace it lasts four times as long again.
//
// The FT232R makes its rate as 3 MHz over a divisor in eighth steps, and
// FTDI's library programs the divisor nearest to 3 MHz / rate (libftdi does
// the same once its factor of 4 is undone). So the rate is chosen as a
// divisor first: the smallest safe one, and the rate it makes, rounded down,
// which no rounding can turn into a smaller divisor.
#include "isp/read_back_rate.h"

#include <algorithm>

namespace isp {
namespace {

constexpr int kMargin = 2;
constexpr std::int64_t kBaseClockHz = 3'000'000;
constexpr std::int64_t kDivisorSteps = 8;
// Below 2 the chip has only the divisors 0 (3 MBaud) and 1 (2 MBaud), no
// eighth steps.
constexpr std::int64_t kSmallestSteppedDivisor = 2 * kDivisorSteps;

constexpr std::uint8_t kReadFuseLow = 0x50;

}  // namespace

std::int32_t FastestSafeReadRate(std::int32_t clockHz) {
  if (clockHz <= 0) return kSafeReadBackRate;
  const std::int64_t minimumCycles = MinimumSckPhaseCycles(clockHz);
  // One pin state at the nominal pace, 1 / (16 x 3 MHz / divisor) s, must
  // last kMargin x minimumCycles / clockHz: divisor >= 16 x 3 MHz x
  // kMargin x minimumCycles / clockHz, rounded up to the next eighth.
  const std::int64_t stepsNeeded =
      ftdi::kNominalPinPace * kBaseClockHz * kDivisorSteps * kMargin * minimumCycles;
  const std::int64_t steps =
      std::max((stepsNeeded + clockHz - 1) / clockHz, kSmallestSteppedDivisor);
  return static_cast<std::int32_t>(kBaseClockHz * kDivisorSteps / steps);
}

std::int32_t ChooseReadBackRate(IspLink& link) {
  // Read fuse low, 50 00 00 o. The target shifts out the byte it received
  // before, so the second byte brings back 0x50: a line that does not is no
  // answer (a deaf or absent target, a failed call), and its fourth byte is
  // no fuse to go by.
  link.exchangeByte(kReadFuseLow);
  link.exchangeByte(0x00);
  const bool answered = link.readBackByte() == kReadFuseLow;
  link.exchangeByte(0x00);
  link.exchangeByte(0x00);
  if (!answered || link.unit().commandFailed()) return kSafeReadBackRate;
  return FastestSafeReadRate(TargetClockHz(static_cast<std::uint8_t>(link.readBackByte())));
}

}  // namespace isp
