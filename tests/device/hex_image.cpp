/*
 * Builds a flash image from the text of a HEX file, carrying the base address set by one record
 * over to the data records after it.
 */
#include "tests/device/hex_image.h"

#include <fstream>
#include <string>

namespace device_test {

std::vector<std::uint8_t> ReadHexImage(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return {};
  std::vector<std::uint8_t> image(32768, 0xFF);
  std::uint32_t base = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] != ':' || line.size() < 11) return {};
    auto byteAt = [&](std::size_t i) {
      return static_cast<std::uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16));
    };
    const std::size_t count = byteAt(0);
    // Eleven characters are the colon, four header bytes and the checksum; 16 data bytes thus need
    // a line of 43.
    if (line.size() != 11 + 2 * count) return {};
    const std::uint32_t address = (byteAt(1) << 8) | byteAt(2);
    const std::uint8_t type = byteAt(3);
    if (type == 0x00) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t at = base + address + static_cast<std::uint32_t>(i);
        if (at >= image.size()) return {};
        image[at] = byteAt(4 + i);
      }
    } else if (type == 0x01) {
      break;
    } else if (type == 0x02) {
      // The field counts 16-byte paragraphs: 0x0100 gives base 0x1000, where type 0x04 shifts by
      // 16 instead.
      base = ((byteAt(4) << 8) | byteAt(5)) << 4;
    } else if (type == 0x04) {
      base = ((byteAt(4) << 8) | byteAt(5)) << 16;
    }
  }
  return image;
}

}  // namespace device_test
