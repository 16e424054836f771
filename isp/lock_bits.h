// Writing the lock byte: Write Lock bits (AC E0 00 i), then Read Lock bits
// to see what the chip holds. Lock bits can only be programmed: a bit the
// chip already holds programmed stays so whatever is written, and only Chip
// Erase (which the upload begins with) clears them all. A chip in any lock
// mode still takes Write Lock bits and answers Read Lock bits.
#pragma once

#include <cstdint>

#include "isp/programmer.h"

namespace isp {

struct LockWriteResult {
  bool ok = false;       // every instruction echoed, no chip call failed, read back as written
  bool differs = false;  // the writes went through, but the chip reads back `found`
  std::uint8_t found = 0;
};

// In one programming session; the target is let go afterwards. Only the six
// lock bits are compared: the byte's two top bits do not exist.
LockWriteResult WriteLockBits(Programmer& programmer, std::uint8_t lock);

}  // namespace isp
