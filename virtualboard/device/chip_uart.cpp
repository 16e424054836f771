// The chip's UART between the target and the pseudo-terminal or the bulk
// endpoints; see chip_uart.h.
#include "virtualboard/device/chip_uart.h"

#include <algorithm>

#include "virtualboard/device/line_mismatch.h"

namespace vboard::device {

void ChipUart::setKernelDriverBound(bool bound) {
  const std::lock_guard lock(mutex_);
  // Repeating the current state must not lose queued bytes, so only a real change reaches the two
  // clears.
  if (bound == bound_) return;
  bound_ = bound;
  forChip_.clear();
  forTarget_.clear();
}

void ChipUart::chipRate(std::uint32_t rate) {
  const std::lock_guard lock(mutex_);
  chipRate_ = rate;
}

void ChipUart::fromChip(const std::uint8_t* data, std::size_t count) {
  const std::lock_guard lock(mutex_);
  forTarget_.insert(forTarget_.end(), data, data + count);
}

std::size_t ChipUart::toChip(std::uint8_t* data, std::size_t room) {
  const std::lock_guard lock(mutex_);
  // With 100 bytes queued and room for 64, 64 are copied and 36 stay for the next call; an empty
  // queue returns 0.
  const std::size_t n = std::min(room, forChip_.size());
  std::copy_n(forChip_.begin(), n, data);
  forChip_.erase(forChip_.begin(), forChip_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

bool ChipUart::onTerminal() const {
  const std::lock_guard lock(mutex_);
  return bound_;
}

std::uint32_t ChipUart::lineRate() const {
  {
    // Scoped so that mutex_ is already released when port_ is asked for its rate.
    const std::lock_guard lock(mutex_);
    if (!bound_) return chipRate_;
  }
  return port_.terminalRate();
}

void ChipUart::fromTarget(std::uint8_t byte, std::uint32_t programRate) {
  std::unique_lock lock(mutex_);
  if (!bound_) {
    if (forChip_.size() < kReceiveBufferBytes) {
      // Converted on arrival with the rate of that moment, so a later chipRate() does not alter
      // bytes already queued.
      forChip_.push_back(ToTerminal(byte, programRate, chipRate_));
    }
    return;
  }
  lock.unlock();
  std::uint8_t heard = ToTerminal(byte, programRate, port_.terminalRate());
  port_.send(&heard, 1);
}

std::vector<std::uint8_t> ChipUart::takeForTarget() {
  const std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> taken;
  // The swap leaves forTarget_ empty, so each byte is handed out once.
  taken.swap(forTarget_);
  return taken;
}

}  // namespace vboard::device
