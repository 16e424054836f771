// Reading the fuse and lock bytes in serial programming mode: Read fuse low
// (50 00 00 o), Read fuse high (58 08 00 o) and Read Lock bits (58 00 00 o);
// the byte comes out on MISO while the fourth byte is shifted in.
#pragma once

#include <cstdint>

#include "isp/isp_link.h"

namespace isp {

struct FuseBytes {
  std::uint8_t low;
  std::uint8_t high;
  std::uint8_t lock;
};

// The target must be in programming mode. A failed chip call gives 0x00
// for what it missed (and the unit has shown its box).
FuseBytes ReadFuseBytes(IspLink& link);
// Read Lock bits alone, the same way.
std::uint8_t ReadLockBits(IspLink& link);

}  // namespace isp
