// IspLink, the stream half: the pin image and the queue of pin states in
// D2XXUnit's write buffer. Nothing here talks to the chip.
//
// One data bit is three pin states: the data on MOSI with SCK low, SCK high
// (the ATmega samples MOSI on this rising edge), SCK low again (it changes
// MISO on this falling edge). Bits go most significant first.
#include "isp/isp_link.h"

namespace isp {

void IspLink::setLine(std::uint8_t line, int level) {
  if (level != 0) {
    pinImage_ |= line;
  } else {
    pinImage_ &= ~static_cast<std::int32_t>(line);
  }
}

// Appends the pin state the image now holds. A batch that would run past the
// buffer loses its surplus states instead of writing beyond the buffer; the
// largest batch the commands build (one flash page) is far below it.
void IspLink::queuePinImage() {
  if (queueFill_ < 0 || queueFill_ >= kD2xxBufferSize) return;
  queue_[queueFill_] = static_cast<std::uint8_t>(pinImage_ & 0xFF);
  ++queueFill_;
}

void IspLink::queueMosi(int level) {
  setLine(kPinMosi, level);
  queuePinImage();
}

void IspLink::queueSck(int level) {
  setLine(kPinSck, level);
  queuePinImage();
}

// Near the end of the buffer shiftOutQueued goes state by state, so that the
// surplus is dropped.
void IspLink::shiftOutClipped(std::uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) {
    queueMosi((value >> bit) & 1);
    queueSck(1);
    queueSck(0);
  }
}

}  // namespace isp
