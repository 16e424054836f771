// Entering and leaving the ATmega's serial programming mode. The commands
// that program or read the chip go through a ProgrammingSession, which calls
// both; ResetTarget lets the target go with LeaveProgramming alone.
#pragma once

#include "isp/programmer.h"
#include "isp/upload_pacing.h"

namespace isp {

// True when the target echoed Programming Enable. Sends only the first three
// bytes of it; ProgrammingSession sends the fourth (0x00) and waits 10 ms.
// The datasheet's pacing gives the pulse without holds and waits the 20 ms
// after it; the window's holds each level 50 ms.
bool EnterProgramming(Programmer& programmer, Pacing pacing = Pacing::kWindow);
// RESET, SCK, MOSI high (pin state 0xC8), then the chip back to normal mode:
// the target runs its program. The one way every command lets it go. The
// window's pacing waits 50 ms first; the datasheet asks for no wait.
void LeaveProgramming(Programmer& programmer, Pacing pacing = Pacing::kWindow);

}  // namespace isp
