// Entering and leaving the ATmega's serial programming mode. Shared by the
// fuse commands and the flash upload; the waits are busy-waits on SERVA's
// clock, so the window is frozen between the two PumpMessages calls.
#include "isp/command_ui.h"
#include "isp/fuse_presets.h"
#include "isp/isp_link.h"
#include "serialline/serva.h"

namespace isp {
namespace {

constexpr std::uint8_t kProgrammingEnable = 0xAC;
constexpr std::uint8_t kEnableSecondByte = 0x53;
constexpr double kResetSettleMs = 50;

}  // namespace

bool EnterProgramming() {
  PumpMessages();
  // SCK must be low before RESET falls, and the datasheet asks for a positive
  // pulse on RESET after SCK went low; each level is held well over the
  // 20 ms the ATmega needs before it listens.
  DriveSck(0);
  DELAY(kResetSettleMs);
  DriveReset(0);
  DELAY(kResetSettleMs);
  DriveReset(1);
  DELAY(kResetSettleMs);
  DriveReset(0);
  DELAY(kResetSettleMs);

  // The target echoes the second byte while the third is shifted in; the
  // caller sends the fourth.
  ExchangeByte(kProgrammingEnable);
  ExchangeByte(kEnableSecondByte);
  ExchangeByte(0x00);
  PumpMessages();
  return ReadBackByte == kEnableSecondByte;
}

void LeaveProgramming() {
  DELAY(kResetSettleMs);
  // RESET high lets the target run; SCK and MOSI high leave the lines in the
  // idle state the board expects (pin state 0xC8).
  DriveReset(1);
  DriveSck(1);
  DriveMosi(1);
  ReleaseLink();
}

}  // namespace isp
