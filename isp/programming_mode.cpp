// Entering and leaving the ATmega's serial programming mode. Shared by the
// fuse commands and the flash upload; the waits are busy-waits, so the window
// is frozen between the two pumpMessages calls.
#include "isp/programming_mode.h"

#include "isp/atmega32.h"

namespace isp {
namespace {

constexpr std::uint8_t kProgrammingEnable = 0xAC;
constexpr std::uint8_t kEnableSecondByte = 0x53;

}  // namespace

bool EnterProgramming(Programmer& programmer, Pacing pacing) {
  IspLink& link = programmer.link();
  const D2xxUnit& unit = programmer.unit();
  programmer.ui().pumpMessages();
  // SCK must be low before RESET falls, and the datasheet asks for a positive
  // pulse on RESET after SCK went low; each level is held well over the
  // 20 ms the ATmega needs before it listens. A failed call ends the
  // command at once: no wait is spent on a chip that is not there.
  // The datasheet's pacing gives the pulse as fast as the drives go (each
  // one a transfer of its own, far longer than the two CPU cycles the pulse
  // needs) and only the 20 ms after it.
  const bool window = pacing == Pacing::kWindow;
  link.driveSck(0);
  for (int level : {0, 1, 0}) {
    if (unit.commandFailed()) return false;
    if (window) programmer.waits().busyWait(kResetSettleMs);
    link.driveReset(level);
  }
  if (unit.commandFailed()) return false;
  programmer.waits().busyWait(window ? kResetSettleMs : kFastAfterPulseMs);

  // The target echoes the second byte while the third is shifted in; the
  // caller sends the fourth.
  link.exchangeByte(kProgrammingEnable);
  link.exchangeByte(kEnableSecondByte);
  link.exchangeByte(0x00);
  programmer.ui().pumpMessages();
  return !unit.commandFailed() && link.readBackByte() == kEnableSecondByte;
}

void LeaveProgramming(Programmer& programmer, Pacing pacing) {
  IspLink& link = programmer.link();
  const ReleaseScope release(programmer.unit());
  if (!release.active()) return;
  if (pacing == Pacing::kWindow) programmer.waits().busyWait(kResetSettleMs);
  // RESET high lets the target run; SCK and MOSI high leave the lines in the
  // idle state the board expects (pin state 0xC8).
  link.driveReset(1);
  link.driveSck(1);
  link.driveMosi(1);
  link.releaseLink();
}

}  // namespace isp
