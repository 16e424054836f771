// The bytes the terminal wrote to the board's serial port, on their way to
// the chip's UART. They reach the chip at the terminal's line rate, ten bit
// times each (8N1), whether or not the program keeps up.
//
// A real line holds no queue beyond the chip's own buffer: the sender's
// driver holds the rest back. So no more than one second of the line's bytes
// waits here; what the terminal writes beyond that is dropped and counted,
// and the device's memory stays the same however much is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace vboard::device {

// How many bytes may wait: one second at the line's rate, and never fewer
// than the few a slow line holds in the UART and its shift register.
std::size_t WaitingLimit(std::uint32_t terminalRate);

class TerminalInput {
 public:
  // Bytes read from the port while the terminal's line runs at `terminalRate`.
  void take(const std::uint8_t* data, std::size_t count, std::uint32_t terminalRate);

  // The byte due at chip cycle `cycle`, as a program whose UART runs at
  // `programRate` hears it, or nothing before its time. A line with no rate
  // carries nothing: what waits is gone.
  std::optional<std::uint8_t> next(std::uint64_t cycle, std::uint32_t clockHz,
                                   std::uint32_t terminalRate, double programRate);

  std::size_t waiting() const { return waiting_.size(); }
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::deque<std::uint8_t> waiting_;
  std::uint64_t nextCycle_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace vboard::device
