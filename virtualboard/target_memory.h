// The ATmega32's non-volatile memory as the board keeps it: 32 KB of flash in
// 256 pages of 64 words, 1 KB of EEPROM, the two fuse bytes and the lock
// byte. Factory state: erased flash and EEPROM (all 0xFF), low fuse 0xE1
// (internal RC, 1 MHz), high fuse 0x99, no lock bit programmed (0xFF).
#pragma once

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr int kFlashBytes = 32768;
inline constexpr int kPageWords = 64;
inline constexpr int kPageBytes = 2 * kPageWords;
inline constexpr int kPageCount = kFlashBytes / kPageBytes;  // 256

inline constexpr int kEepromBytes = 1024;

inline constexpr std::uint8_t kFactoryFuseLow = 0xE1;
inline constexpr std::uint8_t kFactoryFuseHigh = 0x99;
inline constexpr std::uint8_t kFactoryLock = 0xFF;

// High fuse bit 5: SPIEN, programmed (0) in every chip that leaves the
// factory. Unprogrammed, the chip ignores serial programming; only a
// parallel programmer changes it back.
inline constexpr std::uint8_t kFuseHighSpien = 0x20;

struct TargetMemory {
  std::array<std::uint8_t, kFlashBytes> flash;
  std::array<std::uint8_t, kEepromBytes> eeprom;
  std::uint8_t fuseLow = kFactoryFuseLow;
  std::uint8_t fuseHigh = kFactoryFuseHigh;
  std::uint8_t lock = kFactoryLock;

  TargetMemory() {
    flash.fill(0xFF);
    eeprom.fill(0xFF);
  }
};

}  // namespace vboard
