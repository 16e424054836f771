/*
 * Ties programming mode to an object's lifetime: an early return leaves entered_ false but still
 * completes construction, so the destructor runs and lets go even a silent target.
 */
#include "isp/programming_session.h"

#include "isp/atmega32.h"
#include "isp/programming_mode.h"

namespace isp {

ProgrammingSession::ProgrammingSession(Programmer& programmer, Pacing pacing)
    : programmer_(programmer), pacing_(pacing) {
  if (!EnterProgramming(programmer_, pacing_)) return;
  programmer_.link().exchangeByte(0x00);  // fourth byte of Programming Enable
  if (programmer_.unit().commandFailed()) return;
  programmer_.waits().busyWait(kAfterEnableMs);
  entered_ = true;
}

ProgrammingSession::~ProgrammingSession() {
  LeaveProgramming(programmer_, pacing_);
}

}  // namespace isp
