// One Intel HEX record, checked as the common tools check it before any of
// its bytes is used: ":" as record mark, hex digits of either case, a byte
// count that matches the line's length, a known record type with the count
// that type needs, and a checksum that brings the sum of all bytes to zero.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace isp {

inline constexpr std::uint8_t kRecordData = 0x00;
inline constexpr std::uint8_t kRecordEndOfFile = 0x01;
inline constexpr std::uint8_t kRecordSegmentBase = 0x02;   // base = value << 4
inline constexpr std::uint8_t kRecordStartSegment = 0x03;  // CS:IP, no data for the flash
inline constexpr std::uint8_t kRecordLinearBase = 0x04;    // base = value << 16
inline constexpr std::uint8_t kRecordStartLinear = 0x05;   // EIP, no data for the flash

// ":" + count + address + type + checksum, no data.
inline constexpr std::size_t kRecordMinLength = 11;

enum class HexFault {
  kNone,
  kTooShort,      // fewer characters than the fields need
  kNoRecordMark,  // first character is not ':'
  kNotHexDigit,   // `column` names the character
  kTooLong,       // more characters than the byte count allows
  kBadChecksum,
  kUnknownType,
  kBadCountForType,    // end-of-file, base or start record with the wrong count
  kOutsideFlash,       // a data byte beyond the target's flash (found by the loader)
  kOutsideEeprom,      // a data byte beyond the EEPROM, in a file read for it
  kFuseLockSignature,  // avr-gcc's fuse, lock or signature bytes (0x820000 to 0x85FFFF)
};

struct HexRecord {
  std::uint8_t count = 0;
  std::uint16_t address = 0;
  std::uint8_t type = 0;
  std::array<std::uint8_t, 255> data{};
};

struct HexRecordCheck {
  HexFault fault = HexFault::kNone;
  int column = 0;  // 1-based; for NotHexDigit
};

// Reads `line` (without its line break) into `record`. Never looks at a
// character outside `line`. On a fault `record` is left partly filled.
HexRecordCheck ParseHexRecord(std::string_view line, HexRecord& record);

// The base a segment (02) or linear (04) record sets for the records after it.
std::uint32_t RecordBase(const HexRecord& record);

}  // namespace isp
