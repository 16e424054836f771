/*
 * Puts fuse and lock bytes into aligned text lines, each byte in hex followed by the meaning the
 * isp functions give it; the clock's meaning needs both fuse bytes.
 */
#include "shell/cli/fuse_lines.h"

#include <cstdio>

#include "isp/fuse_meaning.h"

namespace cli {

std::string HexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::vector<std::string> FuseLines(std::uint8_t low, std::uint8_t high) {
  // Twelve spaces match the width of "Fuse low:   ", so continuation lines start under the hex
  // byte.
  const std::string indent(12, ' ');
  return {"Fuse low:   " + HexByte(low) + "  Takt: " + isp::ClockMeaning(low, high) + "; " +
              isp::BrownOutMeaning(low),
          indent + isp::StartUpMeaning(low),
          "Fuse high:  " + HexByte(high) + "  " + isp::BootSectionMeaning(high) + "; " +
              isp::ResetVectorMeaning(high),
          indent + isp::InterfaceMeaning(high)};
}

std::string LockLine(std::uint8_t lock) {
  return "Lock-Bits:  " + HexByte(lock) + "  " + isp::LockMeaning(lock);
}

}  // namespace cli
