// What the ATmega32's fuse and lock bytes select, in the words the board
// tool shows. A programmed fuse bit reads 0.
//
// Low fuse:  BODLEVEL BODEN SUT1 SUT0 CKSEL3..0
// High fuse: OCDEN JTAGEN SPIEN CKOPT EESAVE BOOTSZ1 BOOTSZ0 BOOTRST
// Lock bits: - - BLB12 BLB11 BLB02 BLB01 LB2 LB1
#pragma once

#include <cstdint>
#include <string>

namespace isp {

// The clock source and its frequency: CKSEL from the low fuse, and for a
// crystal CKOPT from the high fuse.
std::string ClockMeaning(std::uint8_t low, std::uint8_t high);
// Brown-out detection: BODEN and BODLEVEL.
std::string BrownOutMeaning(std::uint8_t low);
// The boot section BOOTSZ sets aside at the top of the flash.
std::string BootSectionMeaning(std::uint8_t high);
// Where the chip starts after reset: 0x0000, or the boot section with BOOTRST.
std::string ResetVectorMeaning(std::uint8_t high);
// JTAG, on-chip debugging, serial programming, EESAVE.
std::string InterfaceMeaning(std::uint8_t high);
// The memory lock (LB) and the two boot lock pairs (BLB0, BLB1).
std::string LockMeaning(std::uint8_t lock);

// The word address the boot section starts at, from BOOTSZ.
int BootSectionStartWord(std::uint8_t high);

}  // namespace isp
