// One full-speed USB segment's frames, shared by every chip plugged into it:
// a full-speed hub, or a high-speed hub with a single transaction translator,
// carries at most 19 packets of 64 bytes a frame for all its devices
// together. Each chip's data path (ft232r_fifo_timing.h) runs slot by slot
// in its own time and takes a slot here before it moves a packet in it, so
// that no slot carries two packets, whichever chip's thread reaches it
// first. A chip on a bus of its own (a root port, a multi-TT hub) has a
// segment to itself.
//
// Slots are given first come, first served, not in a host controller's
// round robin: a chip whose thread runs first in a frame may fill it. Each
// chip's FIFOs limit what it can take (128 bytes waiting for the pins, 256
// samples waiting for the host), so at the board's rates no chip holds the
// others off for long.
//
// Thread-safe: chips on one segment run on different threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace vboard {

class __attribute__((visibility("default"))) UsbSegment {
 public:
  // Takes packet slot `slot` (counted from time 0, 19 per frame) for one
  // packet: false if a packet of another chip has it. The segment remembers
  // the last 1.7 s of slots; an older one (a chip whose thread looked after
  // a long pause) counts as taken once a later slot at its place was.
  bool take(std::int64_t slot);
  // Packets moved on the segment so far.
  std::uint64_t packets() const;

 private:
  static constexpr std::size_t kRememberedSlots = std::size_t{1} << 15;

  mutable std::mutex lock_;
  // takenUpTo_[slot % kRememberedSlots] is the latest slot taken at that
  // place of the ring.
  std::vector<std::int64_t> takenUpTo_;
  std::uint64_t packets_ = 0;
};

}  // namespace vboard
