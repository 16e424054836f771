// A USB segment's shared packet slots; see usb_segment.h.
#include "virtualboard/ft232r_usb/usb_segment.h"

namespace vboard {

bool UsbSegment::take(std::int64_t slot, const void* chip, Nanos now) {
  std::lock_guard lock(lock_);
  // Only a chip that keeps its time takes slots: the others never pay for the ring.
  if (takenUpTo_.empty()) takenUpTo_.assign(kRememberedSlots, -1);
  Member& me = members_[chip];
  std::int64_t& place = takenUpTo_[static_cast<std::size_t>(slot) % kRememberedSlots];
  if (place >= slot) {
    me.refusedAt = now;
    me.waiting = true;
    return false;
  }
  for (const auto& [other, member] : members_) {
    if (other == chip || !member.waiting || member.refusedAt < now - kWaitingLately) continue;
    if (me.packets >= member.packets + kLeadAllowed) return false;
  }
  place = slot;
  me.waiting = false;
  ++me.packets;
  ++packets_;
  return true;
}

std::uint64_t UsbSegment::packets() const {
  std::lock_guard lock(lock_);
  return packets_;
}

}  // namespace vboard
