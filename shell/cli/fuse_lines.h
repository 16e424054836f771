// The fuse and lock bytes as `info` shows them, each with what it selects in
// words; `fuses` shows a pair the same way before it writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// "Fuse low:   0xE1  Takt: ...", its start-up, "Fuse high:  ...", and the
// interfaces the high fuse switches.
std::vector<std::string> FuseLines(std::uint8_t low, std::uint8_t high);
// "Lock-Bits:  0xFF  keine Sperre; ..."
std::string LockLine(std::uint8_t lock);
// 0xNN
std::string HexByte(std::uint8_t value);

}  // namespace cli
