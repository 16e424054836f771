/*
 * Lists each record as a four-digit hex address followed by its bytes; beginRecord sets the line
 * that addByte then extends.
 */
#include "isp/hex_listing.h"

namespace isp {

void HexListing::beginRecord(std::uint16_t address) {
  if (view_.listingLineCount() > kListingLineLimit) view_.clearListing();
  view_.appendListingLine(ByteToHexPair(static_cast<std::uint8_t>(address >> 8)) +
                          ByteToHexPair(static_cast<std::uint8_t>(address & 0xFF)) + " ");
  currentLine_ = view_.listingLineCount() - 1;
  bytesListed_ = 0;
}

void HexListing::addByte(std::uint8_t value) {
  // bytesListed_ equals the limit just once per record, so all later bytes share this one
  // continuation line.
  if (bytesListed_ == kBytesOnHeaderLine) {
    view_.appendListingLine("     ");
    currentLine_ = view_.listingLineCount() - 1;
  }
  view_.replaceListingLine(currentLine_,
                           view_.listingLine(currentLine_) + " " + ByteToHexPair(value));
  ++bytesListed_;
}

}  // namespace isp
