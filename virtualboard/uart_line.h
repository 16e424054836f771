// The other end of the FT232R's UART: the target's RXD and TXD pins, as a
// front end that runs the target's program wires them. In its UART mode
// (bit mode 0) the chip puts the bytes a host writes on TXD at the rate its
// divisor makes, and its UART receives what the target sends on RXD into
// the chip's 256-byte read FIFO, which the host reads. A board without a
// line (no program runs) sends into nothing and hears nothing.
//
// Called by the chip under its caller's lock; an implementation that feeds
// another thread keeps its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vboard {

class UartLine {
 public:
  virtual ~UartLine() = default;
  // The chip's divisor makes this rate from now on (both directions).
  virtual void chipRate(std::uint32_t rate) = 0;
  // Bytes the chip put on TXD, in order.
  virtual void fromChip(const std::uint8_t* data, std::size_t count) = 0;
  // Up to `room` bytes that reached RXD since the last call, as the chip's
  // UART heard them at its rate; returns how many.
  virtual std::size_t toChip(std::uint8_t* data, std::size_t room) = 0;
};

}  // namespace vboard
