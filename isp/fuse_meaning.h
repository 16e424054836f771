// What the ATmega32's fuse and lock bytes select (atmega32.h), in the words
// the board tool shows.
#pragma once

#include <cstdint>
#include <string>

#include "isp/atmega32.h"

namespace isp {

// The clock source and its frequency: CKSEL from the low fuse, and for a
// crystal CKOPT from the high fuse.
std::string ClockMeaning(std::uint8_t low, std::uint8_t high);
// The start-up time SUT (and CKSEL0 for a crystal) selects for the source.
std::string StartUpMeaning(std::uint8_t low);
// Brown-out detection: BODEN and BODLEVEL.
std::string BrownOutMeaning(std::uint8_t low);
// The boot section BOOTSZ sets aside at the top of the flash.
std::string BootSectionMeaning(std::uint8_t high);
// Where the chip starts after reset: 0x0000, or the boot section with BOOTRST.
std::string ResetVectorMeaning(std::uint8_t high);
// JTAG, on-chip debugging, serial programming, EESAVE.
std::string InterfaceMeaning(std::uint8_t high);
// The memory lock (LB, its mode as LockModeOf counts it) and the two boot
// lock pairs (BLB0, BLB1).
std::string LockMeaning(std::uint8_t lock);

}  // namespace isp
