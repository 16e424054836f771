// IspLink, the transfer half. The device is open only for the length of one
// transfer (open, bit mode, rate, write, maybe read, close), so the board's
// serial port is free between commands. A failed call has already shown its
// box in D2XXUnit; the transfer goes on with its next call regardless.
#include "isp/d2xx_unit.h"
#include "isp/isp_link.h"

namespace isp {
namespace {

// Positions of the clock-low bytes of the eight bits in an exchange. The chip
// samples the pins before it drives each new byte, so the sample at a
// clock-low position was taken while SCK was still high: the bit the target
// put on MISO for that clock.
constexpr int kFirstBitSample = 3;
constexpr int kStatesPerBit = 3;
constexpr std::uint32_t kExchangeLength = 25;

std::int32_t DecodeExchange() {
  std::int32_t answer = 0;
  for (int bit = 0; bit < 8; ++bit) {
    answer *= 2;
    if (ReadBuffer[kFirstBitSample + kStatesPerBit * bit] & kPinMiso) answer += 1;
  }
  return answer;
}

void StartTransfer(std::uint8_t mode, std::int32_t rate) {
  OpenDevice();
  SetDeviceBitMode(kDirectionMask, mode);
  SetDeviceRate(rate);
}

void DriveLine(std::uint8_t line, int level) {
  QueueFill = 0;
  if (level != 0) {
    PinImage |= line;
  } else {
    PinImage &= ~static_cast<std::int32_t>(line);
  }
  QueuePinImage();
  StartTransfer(kBitModeAsyncBang, kSingleStateRate);
  WriteDevice(static_cast<std::uint32_t>(QueueFill));
  CloseDevice();
}

}  // namespace

void SendQueued(std::int32_t rate) {
  StartTransfer(kBitModeAsyncBang, rate);
  WriteDevice(static_cast<std::uint32_t>(QueueFill));
  CloseDevice();
}

void ExchangeByte(std::uint8_t value) {
  QueueFill = 0;
  // All lines low first, RESET included: the exchange only runs while the
  // target is held in reset, and SCK must start low for the first edge.
  PinImage = 0;
  QueuePinImage();
  ShiftOutQueued(value);

  StartTransfer(kBitModeSyncBang, kSingleStateRate);
  WriteDevice(kExchangeLength);
  // A short or failed read leaves zeros where samples are missing (see
  // ReadDevice), never the samples of an earlier exchange.
  ReadDevice(kExchangeLength);
  ReadBackByte = DecodeExchange();
  CloseDevice();
}

void DriveMosi(int level) {
  DriveLine(kPinMosi, level);
}
void DriveSck(int level) {
  DriveLine(kPinSck, level);
}
void DriveReset(int level) {
  DriveLine(kPinReset, level);
}

void ReleaseLink() {
  OpenDevice();
  SetDeviceBitMode(kDirectionMask, kBitModeReset);
  CloseDevice();
}

}  // namespace isp
