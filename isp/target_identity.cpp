/*
 * Records the chip's signature, fuse and lock bytes before a long read and compares them with a
 * fresh set afterwards. The start checks stop at the first problem and return nothing, so a caller
 * holding a value may go on and later hand it to the end check, within the same programming
 * session.
 */
#include "isp/target_identity.h"

#include <cstdio>

#include "isp/eeprom_memory.h"
#include "isp/flash_lock.h"
#include "isp/target_signature.h"

namespace isp {
namespace {

bool Same(const TargetIdentity& a, const TargetIdentity& b) {
  return a.signature == b.signature && a.fuses.low == b.fuses.low && a.fuses.high == b.fuses.high &&
         a.fuses.lock == b.fuses.lock;
}

std::string Bytes(const TargetIdentity& t) {
  // Two digits per byte make 60 characters plus the terminator, so the text fits.
  char text[80];
  std::snprintf(
      text, sizeof text, "Signatur %02X %02X %02X, Fuses low 0x%02X, high 0x%02X, Lock-Bits 0x%02X",
      t.signature[0], t.signature[1], t.signature[2], t.fuses.low, t.fuses.high, t.fuses.lock);
  return text;
}

}  // namespace

std::string TargetChangedText(const TargetIdentity& now, const TargetIdentity& start) {
  return "Chip am Ende verändert: jetzt " + Bytes(now) + ", am Anfang " + Bytes(start) +
         "; er hat dazwischen den Programmiermodus verlassen (ein anderes Programm am FTDI-Chip, "
         "ein Reset, die Versorgung), das Gelesene gilt nicht";
}

std::optional<TargetIdentity> NoteTarget(Programmer& programmer) {
  // CheckTargetSignature let only an ATmega32 through.
  TargetIdentity start{kAtmega32Signature, ReadFuseBytes(programmer.link())};
  if (programmer.unit().commandFailed()) return std::nullopt;
  return start;
}

std::optional<TargetIdentity> CheckEepromReadableTarget(Programmer& programmer) {
  // The order matters: NoteTarget fills in the ATmega32 signature without reading it, so the
  // signature check must have passed first.
  if (!CheckTargetSignature(programmer) || !CheckEepromLock(programmer, false)) {
    return std::nullopt;
  }
  return NoteTarget(programmer);
}

std::optional<TargetIdentity> CheckReadableTarget(Programmer& programmer) {
  if (!CheckTargetSignature(programmer)) return std::nullopt;
  const std::optional<TargetIdentity> start = NoteTarget(programmer);
  if (!start) return std::nullopt;
  // Judges the lock byte just noted, which saves a second read.
  const std::string problem = FlashLockProblem(start->fuses.lock);
  if (!problem.empty()) {
    programmer.ui().showErrorBox(problem);
    return std::nullopt;
  }
  return start;
}

bool CheckSameTarget(Programmer& programmer, const TargetIdentity& start) {
  const TargetIdentity now{ReadSignature(programmer.link()), ReadFuseBytes(programmer.link())};
  // Tested before comparing, or a failed transfer would be reported as a changed chip.
  if (programmer.unit().commandFailed()) return false;
  if (Same(now, start)) return true;
  programmer.ui().showErrorBox(TargetChangedText(now, start));
  return false;
}

}  // namespace isp
