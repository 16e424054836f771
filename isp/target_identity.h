// What the read-only commands (the verify alone, the flash and EEPROM read
// out) note of
// the target at their start and ask again at their end. They read over many
// transfers, and the target may leave programming mode between two of them:
// another program's request puts the FTDI chip back in its normal mode, a
// reset, a dip in the supply. A target out of programming mode answers no
// instruction, so the rest reads as 0xFF (or 0x00): a read-out would save a
// flash that is not the chip's, and a file's 0xFF bytes would compare equal.
// Only a target that still gives the signature, fuse and lock bytes it gave
// at the start was read all along.
#pragma once

#include <optional>
#include <string>

#include "isp/atmega32.h"
#include "isp/fuse_read.h"
#include "isp/programmer.h"

namespace isp {

struct TargetIdentity {
  Signature signature;
  FuseBytes fuses;
};

// The start: Read Signature (the box for a chip that is not an ATmega32),
// then the fuse and lock bytes (the box for lock mode 3, FlashLockProblem).
// Nothing when the command cannot go on: a box was shown, or a chip call
// failed and showed its own.
std::optional<TargetIdentity> CheckReadableTarget(Programmer& programmer);

// The bytes of a target that CheckTargetSignature let through; nothing when
// a chip call failed and showed its own box.
std::optional<TargetIdentity> NoteTarget(Programmer& programmer);

// The start of a command that only reads the EEPROM: Read Signature (the box
// for a chip that is not an ATmega32), the lock bits (the box for mode 3,
// CheckEepromLock), then the bytes CheckSameTarget asks again at the end.
std::optional<TargetIdentity> CheckEepromReadableTarget(Programmer& programmer);

// The end: the same bytes read again; false, with the box, when any differs.
// A failed chip call has shown its own box and gives false.
bool CheckSameTarget(Programmer& programmer, const TargetIdentity& start);

// The box for a target that changed: what it gives now and what it gave.
std::string TargetChangedText(const TargetIdentity& now, const TargetIdentity& start);

}  // namespace isp
