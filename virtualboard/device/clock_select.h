// The ATmega32's system clock as the board's fuses select it.
#pragma once

#include <cstdint>

namespace vboard::device {

// Clock in Hz for the low fuse's CKSEL3..0, or 0 when the selected source is
// not on the board (external clock, external RC, 32 kHz crystal): the chip
// then has no clock and does not run.
//   0001 / 0010 / 0011 / 0100: internal RC oscillator 1 / 2 / 4 / 8 MHz
//   1010 .. 1111: the board's crystal. With CKOPT unprogrammed, as all the
//   presets leave it, the oscillator swings for at most 8 MHz; 8 MHz it is.
std::uint32_t ClockFromFuses(std::uint8_t fuseLow);

}  // namespace vboard::device
