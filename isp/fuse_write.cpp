// Writing the two fuse bytes of one preset. Only the target's echoes decide
// the result: a Programming Enable not echoed means no fuse instruction is
// sent at all; a Write Fuse High bits not echoed still completes both writes,
// since the target has already taken half of that instruction, but the
// result is failure.
#include "isp/fuse_presets.h"
#include "serialline/serva.h"

namespace isp {
namespace {

constexpr std::uint8_t kInstructionPrefix = 0xAC;
constexpr std::uint8_t kWriteFuseHigh = 0xA8;
constexpr std::uint8_t kWriteFuseLow = 0xA0;

// Longer than the 4.5 ms the ATmega needs to program a fuse byte, and than
// its settling time after Programming Enable.
constexpr double kAfterEnableMs = 10;
constexpr double kAfterFuseHighMs = 30;
constexpr double kAfterFuseLowMs = 10;

}  // namespace

bool WriteFuses(Programmer& programmer, FusePreset preset) {
  IspLink& link = programmer.link();
  bool failed = false;
  if (!EnterProgramming(programmer)) {
    failed = true;
  } else {
    link.exchangeByte(0x00);  // fourth byte of Programming Enable
    DELAY(kAfterEnableMs);

    // The fuse value goes in both the third and the fourth byte; the echo of
    // the instruction byte comes back while the third is shifted in.
    link.exchangeByte(kInstructionPrefix);
    link.exchangeByte(kWriteFuseHigh);
    link.exchangeByte(preset.high);
    if (link.readBackByte() != kWriteFuseHigh) failed = true;
    link.exchangeByte(preset.high);
    DELAY(kAfterFuseHighMs);

    link.exchangeByte(kInstructionPrefix);
    link.exchangeByte(kWriteFuseLow);
    link.exchangeByte(preset.low);
    link.exchangeByte(preset.low);
    DELAY(kAfterFuseLowMs);
  }
  LeaveProgramming(programmer);
  return !failed;
}

}  // namespace isp
