// The ATmega32's non-volatile memory as the board keeps it: 32 KB of flash in
// 256 pages of 64 words, and the two fuse bytes. Factory state: erased flash
// (all 0xFF), low fuse 0xE1 (internal RC, 1 MHz), high fuse 0x99.
#pragma once

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr int kFlashBytes = 32768;
inline constexpr int kPageWords = 64;
inline constexpr int kPageBytes = 2 * kPageWords;
inline constexpr int kPageCount = kFlashBytes / kPageBytes;  // 256

inline constexpr std::uint8_t kFactoryFuseLow = 0xE1;
inline constexpr std::uint8_t kFactoryFuseHigh = 0x99;

struct TargetMemory {
  std::array<std::uint8_t, kFlashBytes> flash;
  std::uint8_t fuseLow = kFactoryFuseLow;
  std::uint8_t fuseHigh = kFactoryFuseHigh;

  TargetMemory() { flash.fill(0xFF); }
};

}  // namespace vboard
