// The reads need no wait of their own: only writes keep the ATmega busy.
#include "isp/target_info.h"

#include "isp/fuse_presets.h"

namespace isp {
namespace {

// After the fourth byte of Programming Enable, as before a fuse write.
constexpr double kAfterEnableMs = 10;

}  // namespace

bool ReadTargetInfo(Programmer& programmer, TargetInfo* info) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  bool answered = EnterProgramming(programmer);
  if (answered) {
    link.exchangeByte(0x00);  // fourth byte of Programming Enable
    if (!unit.commandFailed()) programmer.waits().busyWait(kAfterEnableMs);
    TargetInfo read;
    read.signature = ReadSignature(link);
    read.fuses = ReadFuseBytes(link);
    if (!unit.commandFailed() && info != nullptr) *info = read;
  }
  LeaveProgramming(programmer);
  return answered && !unit.commandFailed();
}

}  // namespace isp
