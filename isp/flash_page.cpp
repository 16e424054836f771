/*
 * Builds the instruction bytes that fill the chip's page buffer from an image and then write that
 * buffer to the flash.
 */
#include "isp/flash_page.h"

#include <algorithm>

#include "isp/flash_upload.h"

namespace isp {

// The page's word address, page * 64, high byte first: page 5 gives 320, sent as 0x01 0x40.
std::array<std::uint8_t, 4> WritePageInstruction(int page) {
  return {kWritePage, static_cast<std::uint8_t>(page / 4),
          static_cast<std::uint8_t>((page % 4) * 64), 0x00};
}

bool PageIsBlank(const FlashImage& image, int page) {
  const auto first = image.bytes.begin() + 2 * PageWords * page;
  return std::all_of(first, first + 2 * PageWords, [](std::uint8_t b) { return b == 0xFF; });
}

void QueuePage(IspLink& link, const FlashImage& image, int page) {
  link.clearQueue();
  const std::uint8_t* words = image.bytes.data() + 2 * PageWords * page;
  // The low byte goes before the high byte of the same word, the order the chip requires.
  for (int w = 0; w < PageWords; ++w) {
    link.shiftOutQueued(kLoadPageLow);
    link.shiftOutQueued(0x00);
    link.shiftOutQueued(static_cast<std::uint8_t>(w));
    link.shiftOutQueued(words[2 * w]);
    link.shiftOutQueued(kLoadPageHigh);
    link.shiftOutQueued(0x00);
    link.shiftOutQueued(static_cast<std::uint8_t>(w));
    link.shiftOutQueued(words[2 * w + 1]);
  }
  for (std::uint8_t b : WritePageInstruction(page)) link.shiftOutQueued(b);
}

}  // namespace isp
