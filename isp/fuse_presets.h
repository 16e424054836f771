// The three fuse presets of the "Fuses" tab and the command that writes one.
#pragma once

#include <cstdint>

#include "isp/fuse_read.h"
#include "isp/programmer.h"

namespace isp {

struct FusePreset {
  std::uint8_t high;
  std::uint8_t low;
};

inline constexpr FusePreset kPresetExternalCrystal{0xDF, 0xBF};  // "Fuses: Externer Quarz"
inline constexpr FusePreset kPresetInternal8MHz{0xDF, 0xA4};  // "Fuses: Interner Oszillator 8 MHz"
inline constexpr FusePreset kPresetBootloader{0xDA, 0xBF};    // "Fuses: Bootloader 0x3C00"

// In one programming session: write high then low fuse, read both back.
// True on success: every instruction echoed, no chip call failed, and the
// chip holds the preset (a locked chip keeps its fuses although it echoes).
bool WriteFuses(Programmer& programmer, FusePreset preset);

// The same, saying what the chip held afterwards when the writes went
// through but the fuses read back differently (`differs`).
struct FuseWriteResult {
  bool ok = false;
  bool differs = false;
  FuseBytes found{};
};
FuseWriteResult WriteFusesAndCheck(Programmer& programmer, FusePreset preset);

}  // namespace isp
