// The record listing in Memo1: the load address, then the record's bytes,
// at most 16 on the header line and the rest on one continuation line, so
// that in the fixed-pitch font the first byte of both lines starts in
// column 7.
#pragma once

#include <cstdint>

#include "isp/hex_loader.h"

namespace isp {

// More than this many lines and the listing starts again with the next record.
inline constexpr int kListingLineLimit = 260;
inline constexpr int kBytesOnHeaderLine = 16;

class HexListing {
 public:
  explicit HexListing(HexLoaderView& view) : view_(view) {}

  void beginRecord(std::uint16_t address);
  // The line grows byte by byte while the file is read.
  void addByte(std::uint8_t value);

 private:
  HexLoaderView& view_;
  int currentLine_ = -1;
  int bytesListed_ = 0;
};

}  // namespace isp
