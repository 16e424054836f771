// Writing the two fuse bytes of one preset. Only the target's echoes decide
// the result: a Programming Enable not echoed means no fuse instruction is
// sent at all; a Write Fuse High bits not echoed still completes both writes,
// since the target has already taken half of that instruction, but the
// result is failure.
#include "isp/command_ui.h"
#include "isp/fuse_presets.h"
#include "isp/isp_link.h"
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

bool WriteFuses(FusePreset preset) {
  bool failed = false;
  if (!EnterProgramming()) {
    failed = true;
  } else {
    ExchangeByte(0x00);  // fourth byte of Programming Enable
    DELAY(kAfterEnableMs);

    // The fuse value goes in both the third and the fourth byte; the echo of
    // the instruction byte comes back while the third is shifted in.
    ExchangeByte(kInstructionPrefix);
    ExchangeByte(kWriteFuseHigh);
    ExchangeByte(preset.high);
    if (ReadBackByte != kWriteFuseHigh) failed = true;
    ExchangeByte(preset.high);
    DELAY(kAfterFuseHighMs);

    ExchangeByte(kInstructionPrefix);
    ExchangeByte(kWriteFuseLow);
    ExchangeByte(preset.low);
    ExchangeByte(preset.low);
    DELAY(kAfterFuseLowMs);
  }
  LeaveProgramming();
  return !failed;
}

}  // namespace isp
