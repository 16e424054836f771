// The reads need no wait of their own: only writes keep the ATmega busy.
#include "isp/target_info.h"

#include "isp/programming_session.h"

namespace isp {

bool ReadTargetInfo(Programmer& programmer, TargetInfo* info) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  bool answered = false;
  {
    const ProgrammingSession session(programmer);
    answered = session.entered();
    if (answered) {
      TargetInfo read;
      read.signature = ReadSignature(link);
      read.fuses = ReadFuseBytes(link);
      if (!unit.commandFailed() && info != nullptr) *info = read;
    }
  }
  return answered && !unit.commandFailed();
}

}  // namespace isp
