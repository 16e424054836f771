#include "isp/flash_page.h"

#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"

namespace isp {

std::array<std::uint8_t, 4> WritePageInstruction(int page) {
  return {kWritePage, static_cast<std::uint8_t>(page / 4),
          static_cast<std::uint8_t>((page % 4) * 64), 0x00};
}

void QueuePage(int page) {
  ClearQueue();
  const std::uint8_t* words = FlashImage + 2 * PageWords * page;
  for (int w = 0; w < PageWords; ++w) {
    ShiftOutQueued(kLoadPageLow);
    ShiftOutQueued(0x00);
    ShiftOutQueued(static_cast<std::uint8_t>(w));
    ShiftOutQueued(words[2 * w]);
    ShiftOutQueued(kLoadPageHigh);
    ShiftOutQueued(0x00);
    ShiftOutQueued(static_cast<std::uint8_t>(w));
    ShiftOutQueued(words[2 * w + 1]);
  }
  for (std::uint8_t b : WritePageInstruction(page)) ShiftOutQueued(b);
}

}  // namespace isp
