// Writes well-formed Intel HEX records, so that a test states the record it
// means (type, address, bytes) and the checksum is always right unless the
// test spoils it on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isp/hex_loader.h"

namespace isp_test {

inline std::string RecordText(std::uint8_t type, std::uint16_t address,
                              const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string text = ":";
  for (std::uint8_t b : bytes) {
    sum += b;
    text += isp::ByteToHexPair(b);
  }
  text += isp::ByteToHexPair(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  return text;
}

inline std::string DataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data) {
  return RecordText(0x00, address, data);
}

inline const std::string kEndRecord = ":00000001FF";

// `count` bytes counting up from `first`.
inline std::vector<std::uint8_t> Bytes(int count, std::uint8_t first = 0) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
  return out;
}

inline std::string Lines(const std::vector<std::string>& records, const char* lineEnd = "\r\n") {
  std::string text;
  for (const auto& r : records) text += r + lineEnd;
  return text;
}

}  // namespace isp_test
