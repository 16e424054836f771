// The echo decides as for the fuses: a Programming Enable not echoed sends
// nothing; a Write Lock bits whose second byte is not echoed fails the
// command, and its read-back is not trusted.
#include "isp/lock_bits.h"

#include "isp/atmega32.h"
#include "isp/fuse_read.h"
#include "isp/programming_session.h"

namespace isp {
namespace {

constexpr std::uint8_t kInstructionPrefix = 0xAC;
constexpr std::uint8_t kWriteLockBits = 0xE0;
constexpr std::uint8_t kLockBitsMask = 0x3F;

LockWriteResult WriteInSession(Programmer& programmer, std::uint8_t lock) {
  IspLink& link = programmer.link();
  const D2xxUnit& unit = programmer.unit();
  LockWriteResult result;
  const ProgrammingSession session(programmer);
  if (!session.entered()) return result;
  link.exchangeByte(kInstructionPrefix);
  link.exchangeByte(kWriteLockBits);
  link.exchangeByte(0x00);
  const bool echoed = link.readBackByte() == kWriteLockBits;
  link.exchangeByte(lock);
  if (unit.commandFailed()) return result;
  programmer.waits().busyWait(kAfterLockBitsMs);
  if (!echoed) return result;
  result.found = ReadLockBits(link);
  if (unit.commandFailed()) return result;
  result.differs = (result.found & kLockBitsMask) != (lock & kLockBitsMask);
  result.ok = !result.differs;
  return result;
}

}  // namespace

LockWriteResult WriteLockBits(Programmer& programmer, std::uint8_t lock) {
  const CommandScope command(programmer.unit());
  LockWriteResult result = WriteInSession(programmer, lock);
  // The target let go: a failed call there fails the command too.
  result.ok = result.ok && !programmer.unit().commandFailed();
  return result;
}

}  // namespace isp
