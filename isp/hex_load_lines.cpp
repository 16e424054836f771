#include "isp/hex_load_lines.h"

#include <algorithm>
#include <string>

#include "isp/hex_listing.h"
#include "isp/hex_load_messages.h"
#include "isp/hex_record.h"

namespace isp {

namespace {

void ResetImage(FlashImage& image, HexLoaderView& view) {
  image.clear();
  view.clearListing();
}

}  // namespace

bool LoadHexLines(HexLineReader& reader, FlashImage& image, HexLoaderView& view) {
  ResetImage(image, view);
  HexListing listing(view);
  HexRecord record;
  std::string line;
  // 64-bit: a linear base near 4 GB plus a load address must not wrap back
  // into the flash.
  std::uint64_t base = 0;
  int lineNumber = 0;

  for (;;) {
    const LineRead got = reader.next(line);
    if (got == LineRead::kError) {
      view.showMessage(ReadErrorMessage(lineNumber + 1));
      return false;
    }
    if (got == LineRead::kEnd) {
      view.showMessage(MissingEndMessage(lineNumber));
      return false;
    }
    ++lineNumber;

    HexRecordCheck check = ParseHexRecord(line, record);
    std::uint64_t address = base + record.address;
    if (check.fault == HexFault::kNone && record.type == kRecordData && record.count > 0 &&
        address + record.count > kFlashSize) {
      // Name the first byte that has no place in the flash.
      address = std::max<std::uint64_t>(address, kFlashSize);
      check = {HexFault::kOutsideFlash, 0};
    }
    if (check.fault != HexFault::kNone) {
      view.showMessage(RecordFaultMessage(lineNumber, check, record.type, address));
      return false;
    }

    listing.beginRecord(record.address);
    for (int i = 0; i < record.count; ++i) {
      const std::uint8_t value = record.data[i];
      if (record.type == kRecordData) {
        const auto at = static_cast<std::uint16_t>(address + i);
        image.bytes[at] = value;
        image.loaded.set(at);
        if (at > image.highestAddress) image.highestAddress = at;
      }
      listing.addByte(value);
    }

    if (record.type == kRecordSegmentBase || record.type == kRecordLinearBase) {
      base = RecordBase(record);
    }
    if (record.type == kRecordEndOfFile) return true;
  }
}

}  // namespace isp
