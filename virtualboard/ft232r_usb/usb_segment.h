// One full-speed USB segment's frames, shared by every chip plugged into it:
// a full-speed hub, or a high-speed hub with a single transaction translator,
// carries at most 19 packets of 64 bytes a frame for all its devices
// together. Each chip's data path (ft232r_fifo_timing.h) runs slot by slot
// in its own time and takes a slot here before it moves a packet in it, so
// that no slot carries two packets, whichever chip's thread reaches it
// first. A chip on a bus of its own (a root port, a multi-TT hub) has a
// segment to itself.
//
// A host controller serves the endpoints that wait in turn, so that none
// waits for ever. Here the chips' threads reach a frame's slots one after
// the other, and the first could fill every frame while a chip whose thread
// always comes later gets none (its transfers would time out, as no real bus
// lets them). So the segment keeps count of each chip's packets: while a
// chip waits (it was refused a slot, in the last 3 ms of the time it looked
// at, and has taken none since), no other chip takes one once it has moved
// a frame's worth (19 packets) more than that one. The slots it leaves are
// the waiting chip's when its thread comes to them. A chip that gets the
// slots it asks for holds nobody back, so a chip with little to send costs
// the others nothing.
//
// Thread-safe: chips on one segment run on different threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "virtualboard/board_pins.h"

namespace vboard {

class __attribute__((visibility("default"))) UsbSegment {
 public:
  // Takes packet slot `slot` (counted from time 0, 19 per frame) for one
  // packet of `chip`, which looked at the bus at `now`: false if a packet of
  // another chip has it, or if `chip` is to leave it to a chip that waits.
  // The segment remembers the last 1.7 s of slots; an older one (a chip
  // whose thread looked after a long pause) counts as taken once a later
  // slot at its place was.
  bool take(std::int64_t slot, const void* chip, Nanos now);
  // Packets moved on the segment so far.
  std::uint64_t packets() const;

 private:
  static constexpr std::size_t kRememberedSlots = std::size_t{1} << 15;
  static constexpr Nanos kWaitingLately = 3'000'000;
  static constexpr std::uint64_t kLeadAllowed = 19;

  struct Member {
    std::uint64_t packets = 0;
    // Refused a slot it wanted (another's) since it last took one, at
    // refusedAt.
    bool waiting = false;
    Nanos refusedAt = 0;
  };

  mutable std::mutex lock_;
  // takenUpTo_[slot % kRememberedSlots] is the latest slot taken at that
  // place of the ring.
  std::vector<std::int64_t> takenUpTo_;
  std::map<const void*, Member> members_;
  std::uint64_t packets_ = 0;
};

}  // namespace vboard
