// The flash as an Intel HEX file, for saving what a chip holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace isp {

// Data records of 16 bytes from address 0 up to the last byte that is not
// 0xFF, then the end-of-file record; upper-case digits and CR LF, as
// avr-objcopy writes them. The erased bytes after the last programmed one
// are left out: every reader fills what a file leaves out with 0xFF when it
// builds a flash image, so the file loads back to the same 32 KB. The bytes
// before it are all written, erased ones included, so that a reader that
// fills gaps with zeros (objcopy's binary output) gets the same bytes too.
// At most 64 KB: the addresses need no extended address record.
std::string IntelHexText(std::span<const std::uint8_t> flash);

}  // namespace isp
