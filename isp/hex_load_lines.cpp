#include "isp/hex_load_lines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "isp/hex_listing.h"
#include "isp/hex_load_messages.h"
#include "isp/hex_record.h"

namespace isp {

namespace {

// A range of file addresses that holds one memory.
struct Region {
  std::uint64_t start;
  std::uint64_t end;  // one past the last address
  bool flash;         // else the EEPROM
};

// The region that holds `address`, or the one a fault outside them all is
// worded for: flash files name the flash, EEPROM files and addresses in
// avr-gcc's EEPROM range name the EEPROM.
struct Placement {
  const Region* region = nullptr;
  HexFault outside = HexFault::kOutsideFlash;
};

Placement Place(const std::vector<Region>& regions, const HexDestination& destination,
                std::uint64_t address) {
  for (const Region& region : regions) {
    if (address >= region.start && address < region.end) {
      return {&region, region.flash ? HexFault::kOutsideFlash : HexFault::kOutsideEeprom};
    }
  }
  // avr-gcc's fuse (0x820000), lock (0x830000) and signature sections
  // (0x840000, 0x850000), in a file made from the whole program.
  constexpr std::uint64_t kFuseBase = kEepromFileBase + 0x10000;
  constexpr std::uint64_t kSignatureEnd = kEepromFileBase + 0x50000;
  if (destination.eeprom != nullptr && address >= kFuseBase && address < kSignatureEnd) {
    return {nullptr, HexFault::kFuseLockSignature};
  }
  const bool eepromWords =
      destination.flash == nullptr || (destination.eeprom != nullptr && address >= kEepromFileBase);
  return {nullptr, eepromWords ? HexFault::kOutsideEeprom : HexFault::kOutsideFlash};
}

std::vector<Region> RegionsOf(const HexDestination& destination) {
  std::vector<Region> regions;
  if (destination.flash != nullptr) regions.push_back({0, kFlashSize, true});
  if (destination.eeprom != nullptr) {
    if (destination.flash == nullptr) regions.push_back({0, kEepromSize, false});
    regions.push_back({kEepromFileBase, kEepromFileBase + kEepromSize, false});
  }
  return regions;
}

}  // namespace

bool LoadHexLines(HexLineReader& reader, FlashImage& image, HexLoaderView& view) {
  return LoadHexLines(reader, HexDestination{&image, nullptr}, view);
}

bool LoadHexLines(HexLineReader& reader, const HexDestination& destination, HexLoaderView& view) {
  if (destination.flash != nullptr) destination.flash->clear();
  if (destination.eeprom != nullptr) destination.eeprom->clear();
  view.clearListing();
  const std::vector<Region> regions = RegionsOf(destination);
  HexListing listing(view);
  HexRecord record;
  std::string line;
  // 64-bit: a linear base near 4 GB plus a load address must not wrap back
  // into the flash.
  std::uint64_t base = 0;
  int lineNumber = 0;
  bool eepromAtZero = false;
  bool eepromAtBase = false;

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
    const Region* region = nullptr;
    if (check.fault == HexFault::kNone && record.type == kRecordData && record.count > 0) {
      const Placement placed = Place(regions, destination, address);
      region = placed.region;
      if (region == nullptr) {
        check = {placed.outside, 0};
      } else if (address + record.count > region->end) {
        // Name the first byte that has no place in the memory.
        address = region->end;
        check = {placed.outside, 0};
      }
    }
    if (check.fault != HexFault::kNone) {
      view.showMessage(RecordFaultMessage(lineNumber, check, record.type, address));
      return false;
    }

    if (region != nullptr && !region->flash && destination.flash == nullptr) {
      // An EEPROM file holds its bytes from 0 (.eep) or from 0x810000; one
      // with both is avr-gcc's whole program, whose low part is the flash.
      (region->start == 0 ? eepromAtZero : eepromAtBase) = true;
      if (eepromAtZero && eepromAtBase) {
        view.showMessage(MixedMemoriesMessage(lineNumber));
        return false;
      }
    }

    listing.beginRecord(record.address);
    for (int i = 0; i < record.count; ++i) {
      const std::uint8_t value = record.data[i];
      if (region != nullptr && region->flash) {
        FlashImage& image = *destination.flash;
        const auto at = static_cast<std::uint16_t>(address - region->start + i);
        image.bytes[at] = value;
        image.loaded.set(at);
        if (at > image.highestAddress) image.highestAddress = at;
      } else if (region != nullptr) {
        const auto at = static_cast<std::size_t>(address - region->start + i);
        destination.eeprom->bytes[at] = value;
        destination.eeprom->loaded.set(at);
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
