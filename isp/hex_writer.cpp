/*
 * Turns a flash image into Intel HEX text, one AppendRecord call per 16 bytes, after cutting off
 * the trailing 0xFF bytes.
 */
#include "isp/hex_writer.h"

#include <algorithm>
#include <cstdio>

namespace isp {
namespace {

constexpr std::size_t kRecordBytes = 16;
constexpr std::size_t kAddressRange = 65536;

void AppendRecord(std::string& text, std::size_t address, std::span<const std::uint8_t> data) {
  char field[32];
  std::uint8_t sum = static_cast<std::uint8_t>(data.size() + (address >> 8) + (address & 0xFF));
  // Four address digits suffice because IntelHexText stops at 64 KB; the closing 00 is the data
  // record type.
  std::snprintf(field, sizeof field, ":%02zX%04zX00", data.size(), address);
  text += field;
  for (std::uint8_t byte : data) {
    std::snprintf(field, sizeof field, "%02X", byte);
    text += field;
    sum = static_cast<std::uint8_t>(sum + byte);
  }
  // The checksum makes the sum of all the record's bytes 0 modulo 256.
  std::snprintf(field, sizeof field, "%02X\r\n", static_cast<std::uint8_t>(-sum));
  text += field;
}

}  // namespace

std::string IntelHexText(std::span<const std::uint8_t> flash) {
  const std::size_t size = std::min(flash.size(), kAddressRange);
  // Empty or fully erased input brings this down to 0, leaving just the end-of-file record.
  std::size_t end = size;
  while (end > 0 && flash[end - 1] == 0xFF) --end;
  std::string text;
  text.reserve((end / kRecordBytes + 2) * (11 + 2 * kRecordBytes + 2));
  for (std::size_t address = 0; address < end; address += kRecordBytes) {
    // With `end` at 20 the records carry 16 and 4 bytes.
    AppendRecord(text, address, flash.subspan(address, std::min(kRecordBytes, end - address)));
  }
  text += ":00000001FF\r\n";
  return text;
}

}  // namespace isp
