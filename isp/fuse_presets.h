// Programming mode and the three fuse presets of the "Fuses" tab.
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

// True when the target echoed Programming Enable. Sends only the first three
// bytes of it; the caller sends the fourth (0x00) and waits 10 ms.
bool EnterProgramming(Programmer& programmer);
// Enter, write high then low fuse, read both back, always LeaveProgramming.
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
// RESET, SCK, MOSI high (pin state 0xC8), then the chip back to normal mode.
void LeaveProgramming(Programmer& programmer);

}  // namespace isp
