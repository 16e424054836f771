// IspLink: the AVR serial programming lines driven through the FTDI chip's
// data pins, three pin states per data bit.
#pragma once

#include <cstdint>

#include "isp/d2xx_unit.h"

namespace isp {

// Pin map (FTDI data bit -> target line).
inline constexpr std::uint8_t kPinMosi = 0x80;
inline constexpr std::uint8_t kPinSck = 0x40;
inline constexpr std::uint8_t kPinMiso = 0x20;
inline constexpr std::uint8_t kPinReset = 0x08;  // low holds the target in reset
inline constexpr std::uint8_t kDirectionMask = 0xC8;

inline constexpr std::int32_t kSingleStateRate = 9600;
inline constexpr std::int32_t kPageRate = 38400;

// MOSI high, SCK low, RESET low until the first drive changes a line.
inline constexpr std::int32_t kPinImageAtStart = kPinMosi;

class IspLink {
 public:
  explicit IspLink(D2xxUnit& unit) : unit_(unit), queue_(unit.writeBuffer()) {}
  IspLink(const IspLink&) = delete;
  IspLink& operator=(const IspLink&) = delete;

  // The stream half (isp_link_queue.cpp): the queue of pin states in the
  // unit's write buffer. Nothing here talks to the chip.
  void queuePinImage();  // appends the low byte of the pin image as it stands
  void queueMosi(int level);
  void queueSck(int level);
  inline void shiftOutQueued(std::uint8_t value);
  void clearQueue() { queueFill_ = 0; }

  // The transfer half (isp_link_transfers.cpp): one open-to-close session
  // with the chip per call.
  void sendQueued(std::int32_t rate);
  void exchangeByte(std::uint8_t value);
  void driveMosi(int level) { driveLine(kPinMosi, level); }
  void driveSck(int level) { driveLine(kPinSck, level); }
  void driveReset(int level) { driveLine(kPinReset, level); }
  void releaseLink();

  // Low byte: the pin state the next queued byte carries.
  std::int32_t pinImage() const { return pinImage_; }
  std::int32_t queueFill() const { return queueFill_; }        // states waiting in the write buffer
  std::int32_t readBackByte() const { return readBackByte_; }  // MISO of the last exchange
  // For callers that resume from a known state (tests of the stream).
  void setPinImage(std::int32_t image) { pinImage_ = image; }
  void setQueueFill(std::int32_t fill) { queueFill_ = fill; }
  D2xxUnit& unit() { return unit_; }

 private:
  void setLine(std::uint8_t line, int level);
  void shiftOutClipped(std::uint8_t value);
  void driveLine(std::uint8_t line, int level);
  void startTransfer(std::uint8_t mode, std::int32_t rate);
  std::int32_t decodeExchange() const;

  D2xxUnit& unit_;
  // The unit's write buffer, which never moves: the queue is built in it.
  std::uint8_t* const queue_;
  std::int32_t pinImage_ = kPinImageAtStart;
  std::int32_t queueFill_ = 0;
  std::int32_t readBackByte_ = 0;
};

// The same 24 states as queueMosi/queueSck bit by bit, built in locals and
// inline in the page's loop: the buffer is a byte array, so storing through
// it would otherwise force the compiler to reload the pin image and the fill
// after every state (a flash page is 12,384 of them).
inline void IspLink::shiftOutQueued(std::uint8_t value) {
  constexpr int kStatesPerByte = 24;
  const std::int32_t fill = queueFill_;
  if (fill < 0 || fill > kD2xxBufferSize - kStatesPerByte) {
    shiftOutClipped(value);
    return;
  }
  std::int32_t pins = pinImage_;
  std::uint8_t* out = queue_ + fill;
  for (int bit = 7; bit >= 0; --bit) {
    pins = ((value >> bit) & 1) ? (pins | kPinMosi) : (pins & ~std::int32_t{kPinMosi});
    // The data state keeps SCK as it is, as queueMosi would: only a queue
    // started with SCK high (no drive before it) shows it in the first state.
    *out++ = static_cast<std::uint8_t>(pins);
    *out++ = static_cast<std::uint8_t>(pins | kPinSck);
    pins &= ~std::int32_t{kPinSck};
    *out++ = static_cast<std::uint8_t>(pins);
  }
  pinImage_ = pins;
  queueFill_ = fill + kStatesPerByte;
}

}  // namespace isp
