/*
 * Queues the terminal's bytes and releases them one at a time by the chip's cycle count: take()
 * fills the queue up to its limit, next() empties it and sets the earliest cycle for the following
 * byte.
 */
#include "virtualboard/device/terminal_input.h"

#include <algorithm>

#include "virtualboard/device/line_mismatch.h"

namespace vboard::device {

std::size_t WaitingLimit(std::uint32_t terminalRate) {
  return std::max<std::size_t>(terminalRate / 10, 16);
}

void TerminalInput::take(const std::uint8_t* data, std::size_t count, std::uint32_t terminalRate) {
  const std::size_t room = WaitingLimit(terminalRate);
  const std::size_t taken = waiting_.size() >= room ? 0 : std::min(count, room - waiting_.size());
  waiting_.insert(waiting_.end(), data, data + taken);
  dropped_ += count - taken;
}

std::optional<std::uint8_t> TerminalInput::next(std::uint64_t cycle, std::uint32_t clockHz,
                                                std::uint32_t terminalRate, double programRate) {
  if (waiting_.empty() || cycle < nextCycle_) return std::nullopt;
  if (terminalRate == 0) {
    waiting_.clear();
    return std::nullopt;
  }
  const std::uint8_t byte = ToProgram(waiting_.front(), programRate, terminalRate);
  waiting_.pop_front();
  // Counted from this delivery, so a late call causes no burst: 16 MHz at 9600 baud gives 16666
  // cycles. A zero rate has returned above, before this division.
  nextCycle_ = cycle + std::uint64_t{clockHz} * 10 / terminalRate;
  return byte;
}

}  // namespace vboard::device
