// Writing the two fuse bytes of one preset. The target's echoes and the chip
// calls decide the result: a Programming Enable not echoed means no fuse
// instruction is sent at all; a Write Fuse High bits not echoed still
// completes both writes, since the target has already taken half of that
// instruction, but the result is failure; a failed chip call ends the command
// at once (only the release is still tried) and fails it. Echoes alone do not
// show that the fuses took: a chip whose lock bits are set (modes 2 and 3)
// echoes every instruction and keeps its fuses, so both are read back.
#include "isp/atmega32.h"
#include "isp/fuse_presets.h"
#include "isp/programming_session.h"

namespace isp {
namespace {

constexpr std::uint8_t kInstructionPrefix = 0xAC;
constexpr std::uint8_t kWriteFuseHigh = 0xA8;
constexpr std::uint8_t kWriteFuseLow = 0xA0;

// The writes and the read-back; the session lets the target go on return.
FuseWriteResult WriteInSession(Programmer& programmer, FusePreset preset) {
  IspLink& link = programmer.link();
  const D2xxUnit& unit = programmer.unit();
  FuseWriteResult result;
  bool failed = false;
  const ProgrammingSession session(programmer);
  if (!session.entered()) {
    failed = true;
  } else {
    // The fuse value goes in both the third and the fourth byte; the echo of
    // the instruction byte comes back while the third is shifted in.
    link.exchangeByte(kInstructionPrefix);
    link.exchangeByte(kWriteFuseHigh);
    link.exchangeByte(preset.high);
    if (link.readBackByte() != kWriteFuseHigh) failed = true;
    link.exchangeByte(preset.high);
    if (!unit.commandFailed()) {
      programmer.waits().busyWait(kAfterFuseHighMs);
      link.exchangeByte(kInstructionPrefix);
      link.exchangeByte(kWriteFuseLow);
      link.exchangeByte(preset.low);
      link.exchangeByte(preset.low);
    }
    if (!unit.commandFailed()) programmer.waits().busyWait(kAfterFuseLowMs);
    if (!failed && !unit.commandFailed()) {
      result.found = ReadFuseBytes(link);
      result.differs = !unit.commandFailed() &&
                       (result.found.low != preset.low || result.found.high != preset.high);
      if (result.differs) failed = true;
    }
  }
  result.ok = !failed;
  return result;
}

}  // namespace

FuseWriteResult WriteFusesAndCheck(Programmer& programmer, FusePreset preset) {
  const CommandScope command(programmer.unit());
  FuseWriteResult result = WriteInSession(programmer, preset);
  // The target let go: a failed call there fails the command too.
  result.ok = result.ok && !programmer.unit().commandFailed();
  return result;
}

bool WriteFuses(Programmer& programmer, FusePreset preset) {
  return WriteFusesAndCheck(programmer, preset).ok;
}

}  // namespace isp
