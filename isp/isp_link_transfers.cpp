// IspLink, the transfer half. The device is open only for the length of one
// transfer (open, bit mode, rate, write, maybe read, close), so the board's
// serial port is free between commands. A failed call has already shown its
// box in D2XXUnit; the transfer goes on with its next call regardless.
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

}  // namespace

std::int32_t IspLink::decodeExchange() const {
  std::int32_t answer = 0;
  for (int bit = 0; bit < 8; ++bit) {
    answer *= 2;
    if (unit_.readBuffer()[kFirstBitSample + kStatesPerBit * bit] & kPinMiso) answer += 1;
  }
  return answer;
}

void IspLink::startTransfer(std::uint8_t mode, std::int32_t rate) {
  unit_.openDevice();
  unit_.setDeviceBitMode(kDirectionMask, mode);
  unit_.setDeviceRate(rate);
}

void IspLink::driveLine(std::uint8_t line, int level) {
  queueFill_ = 0;
  setLine(line, level);
  queuePinImage();
  startTransfer(ftdi::kBitModeAsyncBang, kSingleStateRate);
  unit_.writeDevice(static_cast<std::uint32_t>(queueFill_));
  unit_.closeDevice();
}

void IspLink::sendQueued(std::int32_t rate) {
  startTransfer(ftdi::kBitModeAsyncBang, rate);
  unit_.writeDevice(static_cast<std::uint32_t>(queueFill_));
  unit_.closeDevice();
}

void IspLink::exchangeByte(std::uint8_t value) {
  queueFill_ = 0;
  // All lines low first, RESET included: the exchange only runs while the
  // target is held in reset, and SCK must start low for the first edge.
  pinImage_ = 0;
  queuePinImage();
  shiftOutQueued(value);

  startTransfer(ftdi::kBitModeSyncBang, kSingleStateRate);
  unit_.writeDevice(kExchangeLength);
  // A short or failed read leaves zeros where samples are missing (see
  // readDevice), never the samples of an earlier exchange.
  unit_.readDevice(kExchangeLength);
  readBackByte_ = decodeExchange();
  unit_.closeDevice();
}

void IspLink::releaseLink() {
  unit_.openDevice();
  unit_.setDeviceBitMode(kDirectionMask, ftdi::kBitModeReset);
  unit_.closeDevice();
}

}  // namespace isp
