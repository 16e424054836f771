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

// The same 24 states as QueueMosi/QueueSck bit by bit, built in locals: the
// buffer is a byte array, so storing through it would otherwise force the
// compiler to reload PinImage and QueueFill after every state (a flash page is
// 12,384 of them).
void ShiftOutQueued(std::uint8_t value) {
  constexpr int kStatesPerByte = 24;
  if (QueueFill < 0 || QueueFill > kD2xxBufferSize - kStatesPerByte) {
    for (int bit = 7; bit >= 0; --bit) {  // near the end: state by state, clipped
      QueueMosi((value >> bit) & 1);
      QueueSck(1);
      QueueSck(0);
    }
    return;
  }
  std::int32_t pins = PinImage;
  std::uint8_t* out = WriteBuffer + QueueFill;
  for (int bit = 7; bit >= 0; --bit) {
    pins = ((value >> bit) & 1) ? (pins | kPinMosi) : (pins & ~std::int32_t{kPinMosi});
    // The data state keeps SCK as it is, as QueueMosi would: only a queue
    // started with SCK high (no drive before it) shows it in the first state.
    *out++ = static_cast<std::uint8_t>(pins);
    *out++ = static_cast<std::uint8_t>(pins | kPinSck);
    pins &= ~std::int32_t{kPinSck};
    *out++ = static_cast<std::uint8_t>(pins);
  }
  PinImage = pins;
  QueueFill += kStatesPerByte;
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
