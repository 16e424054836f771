#include "isp/programming_session.h"

#include "isp/programming_mode.h"

namespace isp {
namespace {

// After the fourth byte of Programming Enable: longer than the settling time
// the ATmega needs before its first instruction.
constexpr double kAfterEnableMs = 10;

}  // namespace

ProgrammingSession::ProgrammingSession(Programmer& programmer) : programmer_(programmer) {
  if (!EnterProgramming(programmer_)) return;
  programmer_.link().exchangeByte(0x00);  // fourth byte of Programming Enable
  if (programmer_.unit().commandFailed()) return;
  programmer_.waits().busyWait(kAfterEnableMs);
  entered_ = true;
}

ProgrammingSession::~ProgrammingSession() {
  LeaveProgramming(programmer_);
}

}  // namespace isp
