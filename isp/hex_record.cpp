/*
 * Checks one line as an Intel HEX record while decoding it into the caller's HexRecord.
 * ParseHexRecord stops at the first fault, and its order matters: the digits and the minimum
 * length are settled before the first byte is decoded, the checksum before the type is judged.
 * RecordBase relies on those checks, since it takes two data bytes for granted.
 */
#include "isp/hex_record.h"

#include "isp/hex_loader.h"

namespace isp {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Byte k of the record: count is byte 0, address bytes 1 and 2, type 3.
std::uint8_t RecordByte(std::string_view line, std::size_t k) {
  // The 1 skips the colon; byte 3, the type, is read from indexes 7 and 8.
  return HexPairToByte(line.data() + 1 + 2 * k);
}

int CountTheTypeNeeds(std::uint8_t type) {
  switch (type) {
    case kRecordEndOfFile:
      return 0;
    case kRecordSegmentBase:
    case kRecordLinearBase:
      return 2;
    case kRecordStartSegment:
    case kRecordStartLinear:
      return 4;
    default:
      return -1;  // data: any count
  }
}

}  // namespace

HexRecordCheck ParseHexRecord(std::string_view line, HexRecord& record) {
  if (line.empty()) return {HexFault::kTooShort, 0};
  if (line[0] != ':') return {HexFault::kNoRecordMark, 1};
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (!IsHexDigit(line[i])) return {HexFault::kNotHexDigit, static_cast<int>(i + 1)};
  }
  if (line.size() < kRecordMinLength) return {HexFault::kTooShort, 0};

  record.count = RecordByte(line, 0);
  // A count of 16 needs 11 + 32 = 43 characters.
  const std::size_t needed = kRecordMinLength + 2u * record.count;
  if (line.size() < needed) return {HexFault::kTooShort, 0};
  if (line.size() > needed) return {HexFault::kTooLong, 0};

  record.address = static_cast<std::uint16_t>(RecordByte(line, 1) << 8 | RecordByte(line, 2));
  record.type = RecordByte(line, 3);
  unsigned sum = record.count + RecordByte(line, 1) + RecordByte(line, 2) + record.type;
  for (std::size_t i = 0; i < record.count; ++i) {
    record.data[i] = RecordByte(line, 4 + i);
    sum += record.data[i];
  }
  sum += RecordByte(line, 4u + record.count);
  if ((sum & 0xFF) != 0) return {HexFault::kBadChecksum, 0};

  // Judged after the checksum, so a single garbled type digit is reported as a bad checksum.
  if (record.type > kRecordStartLinear) return {HexFault::kUnknownType, 0};
  const int wanted = CountTheTypeNeeds(record.type);
  if (wanted >= 0 && record.count != wanted) return {HexFault::kBadCountForType, 0};
  return {};
}

std::uint32_t RecordBase(const HexRecord& record) {
  const std::uint32_t value = static_cast<std::uint32_t>(record.data[0]) << 8 | record.data[1];
  // 0x1000 gives 0x10000 as a segment base, 0x0081 gives 0x810000 as a linear one.
  return record.type == kRecordSegmentBase ? value << 4 : value << 16;
}

}  // namespace isp
