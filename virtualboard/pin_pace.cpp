// Pin state lengths; see pin_pace.h.
#include "virtualboard/pin_pace.h"

namespace vboard {
namespace {

constexpr Nanos kSecond = 1'000'000'000;
constexpr Nanos kShortestTimesRate = kSecond / 16;  // the nominal pace
constexpr Nanos kLongestTimesRate = kSecond;        // a whole baud period

// SplitMix64's finaliser: a state's draw depends on the seed and its index
// only, so any state's length is known without drawing the ones before.
std::uint64_t Mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

PinPace PinPace::Fixed(int statesPerRateUnit) {
  PinPace pace;
  pace.fixedTimesRate_ = kSecond / statesPerRateUnit;
  return pace;
}

PinPace PinPace::Uneven(std::uint64_t seed) {
  PinPace pace;
  pace.seed_ = seed;
  return pace;
}

Nanos PinPace::stateNanos(std::uint64_t index, std::uint32_t rate) const {
  if (!seed_) {
    // State k ends at (k + 1) x the length, rounded down: no rounding adds up
    // over a long run.
    const auto k = static_cast<Nanos>(index);
    return (k + 1) * fixedTimesRate_ / rate - k * fixedTimesRate_ / rate;
  }
  constexpr auto kSpan = static_cast<std::uint64_t>(kLongestTimesRate - kShortestTimesRate + 1);
  const auto drawn = static_cast<Nanos>(Mixed(*seed_ ^ Mixed(index)) % kSpan);
  // Rounded up: no state is shorter than the nominal pace allows.
  return (kShortestTimesRate + drawn + rate - 1) / rate;
}

}  // namespace vboard
