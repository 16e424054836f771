/*
 * Turns a low fuse byte into Hz by its bottom four bits alone: 0xE4 yields 8000000, 0xE9 yields 0.
 */
#include "virtualboard/device/clock_select.h"

namespace vboard::device {

std::uint32_t ClockFromFuses(std::uint8_t fuseLow) {
  const unsigned cksel = fuseLow & 0x0Fu;
  switch (cksel) {
    case 0x1: return 1000000;
    case 0x2: return 2000000;
    case 0x3: return 4000000;
    case 0x4: return 8000000;
    default: break;
  }
  if (cksel >= 0xA) return 8000000;
  return 0;
}

}  // namespace vboard::device
