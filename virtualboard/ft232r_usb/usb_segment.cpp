// A USB segment's shared packet slots; see usb_segment.h.
#include "virtualboard/ft232r_usb/usb_segment.h"

namespace vboard {

bool UsbSegment::take(std::int64_t slot) {
  std::lock_guard lock(lock_);
  // Only a chip that keeps its time takes slots: the others never pay for the ring.
  if (takenUpTo_.empty()) takenUpTo_.assign(kRememberedSlots, -1);
  std::int64_t& place = takenUpTo_[static_cast<std::size_t>(slot) % kRememberedSlots];
  if (place >= slot) return false;
  place = slot;
  ++packets_;
  return true;
}

std::uint64_t UsbSegment::packets() const {
  std::lock_guard lock(lock_);
  return packets_;
}

}  // namespace vboard
