// The lock bits as the read-only commands meet them. In lock mode 3 (LB2 and
// LB1 programmed) the ATmega32 allows no verification: every flash read gives
// 0xFF, so a read-out would save a file of 0xFF and a compare would report a
// difference at the first byte, both about a chip that is merely locked. The
// read and the verify therefore read the lock bits (58 00 00 o) first and
// refuse such a chip with a box that says so (CheckReadableTarget,
// target_identity.h). The upload needs no such check: its Chip Erase clears
// the lock bits.
#pragma once

#include <cstdint>
#include <string>

namespace isp {

// Empty when `lock` lets the flash be read; otherwise the text of the box.
// Mode 3 as LockModeOf counts it: LB2..1 = 00, and 01, which is none of the
// chip's modes and is taken as locked, the safe side.
std::string FlashLockProblem(std::uint8_t lock);

}  // namespace isp
