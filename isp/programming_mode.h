// Entering and leaving the ATmega's serial programming mode. The commands
// that program or read the chip go through a ProgrammingSession, which calls
// both; ResetTarget lets the target go with LeaveProgramming alone.
#pragma once

#include "isp/programmer.h"

namespace isp {

// True when the target echoed Programming Enable. Sends only the first three
// bytes of it; ProgrammingSession sends the fourth (0x00) and waits 10 ms.
bool EnterProgramming(Programmer& programmer);
// RESET, SCK, MOSI high (pin state 0xC8), then the chip back to normal mode:
// the target runs its program. The one way every command lets it go.
void LeaveProgramming(Programmer& programmer);

}  // namespace isp
