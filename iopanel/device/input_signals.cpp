/*
 * Computes every reading from the time passed in and keeps no state, so equal times give equal
 * readings.
 */
#include "iopanel/device/input_signals.h"

#include <cmath>
#include <numbers>

namespace iopanel {

std::uint16_t DriftingInputs::analog(int channel, double seconds) {
  constexpr double kPeriods[] = {20.0, 27.0, 35.0, 50.0};
  const double period = kPeriods[channel & 3];
  const double phase = 2.0 * std::numbers::pi * (seconds / period + 0.25 * channel);
  return static_cast<std::uint16_t>(std::lround(511.5 + 511.5 * std::sin(phase)));
}

std::uint8_t DriftingInputs::digital(double seconds) {
  const auto step = static_cast<std::uint32_t>(seconds / 2.0);
  std::uint8_t bits = 0x05;
  // A fixed walk of bit flips, one per two-second step.
  for (std::uint32_t i = 1; i <= step % 64; ++i) {
    // Five steps modulo 8 reach all eight bits before repeating. At 4 s, bits 5 and 2 flip and
    // 0x05 becomes 0x21.
    bits ^= static_cast<std::uint8_t>(1u << ((i * 5) % 8));
  }
  return bits;
}

}  // namespace iopanel
