// Which clock the ATmega32 runs on, from its low fuse, on this board.
//
// Low fuse: BODLEVEL BODEN SUT1 SUT0 CKSEL3..0. CKSEL 0001..0100 pick the
// internal RC oscillator at 1/2/4/8 MHz (factory 0xE1 = 1 MHz). 1010..1111 are
// the crystal modes; the board carries an 8 MHz crystal, so they give 8 MHz.
// 0000 (external clock), 0101..1000 (external RC) and 1001 (the low-frequency
// oscillator, built for a 32.768 kHz watch crystal, which does not start the
// board's 8 MHz one) ask for parts the board does not have: the chip then has
// no clock at all and, its serial interface being clocked by the CPU clock,
// is deaf to programming until one is supplied.
#pragma once

#include <cstdint>

namespace vboard {

// Kept apart from isp/atmega32.h on purpose: the board checks the tool's table independently.
inline constexpr std::uint32_t kBoardCrystalHz = 8'000'000;

// The CPU clock in Hz, 0 when the fuses select a source that is missing.
constexpr std::uint32_t TargetClockHz(std::uint8_t lowFuse) {
  switch (lowFuse & 0x0F) {
    case 0x1:
      return 1'000'000;
    case 0x2:
      return 2'000'000;
    case 0x3:
      return 4'000'000;
    case 0x4:
      return 8'000'000;
    case 0x0:  // external clock on XTAL1
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x8:  // external RC oscillator
    case 0x9:  // low-frequency crystal oscillator
      return 0;
    default:  // 1010..1111: crystal oscillator, the board's 8 MHz crystal
      return kBoardCrystalHz;
  }
}

}  // namespace vboard
