// IspLink, the stream half: the pin image and the queue of pin states in
// D2XXUnit's WriteBuffer. Nothing here talks to the chip.
//
// One data bit is three pin states: the data on MOSI with SCK low, SCK high
// (the ATmega samples MOSI on this rising edge), SCK low again (it changes
// MISO on this falling edge). Bits go most significant first.
#include <cstring>

#include "isp/d2xx_unit.h"
#include "isp/isp_link.h"

namespace isp {

// MOSI high, SCK low, RESET low until the first drive changes a line.
constexpr std::int32_t kPinImageAtStart = kPinMosi;

std::int32_t PinImage = kPinImageAtStart;
std::int32_t QueueFill = 0;
std::int32_t ReadBackByte = 0;

namespace {

void SetLine(std::uint8_t line, int level) {
  if (level != 0) {
    PinImage |= line;
  } else {
    PinImage &= ~static_cast<std::int32_t>(line);
  }
}

}  // namespace

// Appends the pin state PinImage now holds. A batch that would run past the
// buffer loses its surplus states instead of writing beyond the buffer; the
// largest batch the commands build (one flash page) is far below it.
void QueuePinImage() {
  if (QueueFill < 0 || QueueFill >= kD2xxBufferSize) return;
  WriteBuffer[QueueFill] = static_cast<std::uint8_t>(PinImage & 0xFF);
  ++QueueFill;
}

void QueueMosi(int level) {
  SetLine(kPinMosi, level);
  QueuePinImage();
}

void QueueSck(int level) {
  SetLine(kPinSck, level);
  QueuePinImage();
}

void ShiftOutQueued(std::uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) {
    QueueMosi((value >> bit) & 1);
    QueueSck(1);
    QueueSck(0);
  }
}

void ClearQueue() {
  QueueFill = 0;
}

void ResetLinkState() {
  PinImage = kPinImageAtStart;
  QueueFill = 0;
  ReadBackByte = 0;
  ResetDeviceState();
}

}  // namespace isp
