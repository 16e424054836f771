// The FT232R model; see ft232r_chip.h for the chip facts it keeps.
#include "virtualboard/ft232r_chip.h"

#include <algorithm>
#include <string>

namespace vboard {
namespace {

// In the normal UART mode a byte is 10 bit times on TXD (start, 8 data, stop).
constexpr Nanos kUartBitsPerByte = 10;

}  // namespace

Ft232rChip::Ft232rChip(PinPeer& peer, VirtualClock& clock, BoardRecords& records)
    : peer_(peer), clock_(clock), records_(records) {}

std::uint8_t Ft232rChip::pins() const {
  return SettlePins(drivenMask(), latch_, peer_.peerDrive());
}

void Ft232rChip::drivePins(Nanos at) {
  const PinDrive peer = peer_.peerDrive();
  const std::uint8_t fought = static_cast<std::uint8_t>(drivenMask() & peer.mask);
  if (fought != 0 && ((latch_ ^ peer.levels) & fought) != 0) {
    records_.violation("chip outputs and target both drive data pins 0x" +
                       std::to_string(static_cast<unsigned>(fought)) +
                       " (direction mask makes an input an output)");
  }
  peer_.pinsChanged(SettlePins(drivenMask(), latch_, peer), at);
}

void Ft232rChip::pushSample(std::uint8_t sample) {
  if (fifoCount_ == kReadFifoBytes) return;  // a full FIFO keeps what it holds
  fifo_[(fifoHead_ + fifoCount_) % kReadFifoBytes] = sample;
  ++fifoCount_;
}

void Ft232rChip::sampleIdleUntil(Nanos until) {
  if (!asyncSamplingOn() || until < nextAsyncSample_) return;
  const Nanos per = std::max<Nanos>(1, nanosPerWrittenByte());
  const Nanos due = (until - nextAsyncSample_) / per + 1;
  nextAsyncSample_ += due * per;
  sampleIdle(static_cast<std::size_t>(std::min<Nanos>(due, kReadFifoBytes)));
}

void Ft232rChip::sampleIdle(std::size_t count) {
  if (!asyncSamplingOn()) return;
  const std::uint8_t now = pins();
  for (std::size_t k = 0; k < count && fifoCount_ < kReadFifoBytes; ++k) pushSample(now);
}

void Ft232rChip::setUartLine(UartLine* line) {
  uart_ = line;
  if (uart_ != nullptr) uart_->chipRate(rate_);
}

void Ft232rChip::receiveUart() {
  if (uart_ == nullptr || mode_ != ftdi::kBitModeReset || fifoCount_ == kReadFifoBytes) return;
  std::array<std::uint8_t, kReadFifoBytes> heard{};
  const std::size_t n = uart_->toChip(heard.data(), kReadFifoBytes - fifoCount_);
  for (std::size_t k = 0; k < n; ++k) pushSample(heard[k]);
}

ftdi::FtStatus Ft232rChip::open(int index, ftdi::FtHandle* handle) {
  if (handle == nullptr) return ftdi::FT_INVALID_PARAMETER;
  *handle = nullptr;
  if (index != 0) return ftdi::FT_DEVICE_NOT_FOUND;  // one chip on this board
  if (isOpen()) return ftdi::FT_DEVICE_NOT_OPENED;   // D2XX: the device is in use
  // Handles are tokens, never dereferenced; a fresh value per open makes a
  // handle kept past its close fail instead of reaching the new session.
  openHandle_ = reinterpret_cast<ftdi::FtHandle>(nextHandle_);
  nextHandle_ += 0x10;
  *handle = openHandle_;
  fifoHead_ = fifoCount_ = 0;  // the driver starts a session with empty buffers
  return ftdi::FT_OK;
}

ftdi::FtStatus Ft232rChip::close(ftdi::FtHandle handle) {
  if (!owns(handle)) return ftdi::FT_INVALID_HANDLE;
  openHandle_ = nullptr;
  fifoHead_ = fifoCount_ = 0;
  return ftdi::FT_OK;
}

ftdi::FtStatus Ft232rChip::setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
  if (!owns(handle)) return ftdi::FT_INVALID_HANDLE;
  if (mode != ftdi::kBitModeReset && mode != ftdi::kBitModeAsyncBang &&
      mode != ftdi::kBitModeSyncBang) {
    return ftdi::FT_INVALID_PARAMETER;  // MPSSE and the other modes are not this model's
  }
  mode_ = mode;
  mask_ = mask;
  nextAsyncSample_ = clock_.now();
  drivePins(clock_.now());
  return ftdi::FT_OK;
}

ftdi::FtStatus Ft232rChip::setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) {
  if (!owns(handle)) return ftdi::FT_INVALID_HANDLE;
  if (rate < kMinRate || rate > kMaxRate) return ftdi::FT_INVALID_BAUD_RATE;
  rate_ = rate;
  if (uart_ != nullptr) uart_->chipRate(rate_);
  return ftdi::FT_OK;
}

ftdi::FtStatus Ft232rChip::write(ftdi::FtHandle handle, const std::uint8_t* data,
                                 std::uint32_t count, std::uint32_t* written) {
  if (written != nullptr) *written = 0;
  if (!owns(handle)) return ftdi::FT_INVALID_HANDLE;
  if (written == nullptr || (data == nullptr && count > 0)) return ftdi::FT_INVALID_PARAMETER;

  if (!bitBang()) {
    // UART mode: the bytes go out on TXD, to the target's RXD where a line
    // is wired. Divided before the bit count is applied, so that no count
    // can overflow.
    clock_.occupy(static_cast<Nanos>(count) * 1'000'000'000 / rate_ * kUartBitsPerByte);
    if (uart_ != nullptr) uart_->fromChip(data, count);
    *written = count;
    return ftdi::FT_OK;
  }

  std::uint32_t accepted = count;
  if (mode_ == ftdi::kBitModeSyncBang) {
    const auto room = static_cast<std::uint32_t>(kReadFifoBytes - fifoCount_);
    if (count > room) {
      accepted = room;
      records_.violation("synchronous write of " + std::to_string(count) + " bytes stalled after " +
                         std::to_string(room) + ": the read-back FIFO is full (" +
                         std::to_string(kReadFifoBytes) + " bytes), read before writing more");
    }
  }

  Nanos took = 0;
  for (std::uint32_t j = 0; j < accepted; ++j) took += nanosPerWrittenByte(j);
  Nanos at = clock_.occupy(took);
  for (std::uint32_t j = 0; j < accepted; ++j, at += nanosPerWrittenByte(), ++statesClocked_) {
    // The chip reads the pins before it drives the new byte.
    if (mode_ == ftdi::kBitModeSyncBang) pushSample(pins());
    sampleIdleUntil(at);  // mode 1: the state before this byte, once per pin state
    latch_ = data[j];
    drivePins(at);
    if (records_.enabled) records_.pinWrites.push_back(PinWrite{data[j], mode_, rate_});
  }
  *written = accepted;
  return ftdi::FT_OK;
}

ftdi::FtStatus Ft232rChip::read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                                std::uint32_t* got) {
  if (got != nullptr) *got = 0;
  if (!owns(handle)) return ftdi::FT_INVALID_HANDLE;
  if (got == nullptr || (data == nullptr && count > 0)) return ftdi::FT_INVALID_PARAMETER;
  // Returns what has been sampled; no waiting for more (a mode-1 read gets 0).
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, fifoCount_));
  for (std::uint32_t i = 0; i < n; ++i) {
    data[i] = fifo_[fifoHead_];
    fifoHead_ = (fifoHead_ + 1) % kReadFifoBytes;
    --fifoCount_;
  }
  *got = n;
  return ftdi::FT_OK;
}

}  // namespace vboard
