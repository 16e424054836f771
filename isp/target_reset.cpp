#include "isp/target_reset.h"

#include "isp/atmega32.h"
#include "isp/programming_mode.h"

namespace isp {

bool ResetTarget(Programmer& programmer, const std::function<void()>& whileHeld) {
  D2xxUnit& unit = programmer.unit();
  unit.clearFailedCalls();
  {
    const CommandScope command(unit);
    // SCK low before RESET falls, as when entering programming mode, so the
    // target never sees a clock edge while it comes out of reset.
    programmer.link().driveSck(0);
    programmer.link().driveReset(0);
    if (!unit.commandFailed()) {
      programmer.waits().busyWait(kResetHoldMs);
      if (whileHeld) whileHeld();
    }
    LeaveProgramming(programmer);
  }
  return !unit.anyCallFailed();
}

}  // namespace isp
