// The FT232R's bulk data path in time; see ft232r_fifo_timing.h.
#include "virtualboard/ft232r_usb/ft232r_fifo_timing.h"

#include <algorithm>
#include <array>

#include "virtualboard/ft232r_usb/usb_frame_clock.h"

namespace vboard {
namespace {

// Does nothing when the transfer is not in the queue, so cancel() can run it over all three queues
// without looking at the transfer's kind.
void Remove(std::deque<BusTransfer*>& queue, BusTransfer* transfer) {
  queue.erase(std::remove(queue.begin(), queue.end(), transfer), queue.end());
}

}  // namespace

// Slots before `now` are skipped, and both the pins and the latency timer start afresh from `now`.
// The queues and the write FIFO keep what they hold.
void Ft232rFifoTiming::keepTime(bool on, Nanos now) {
  timeKept_ = on;
  nextSlot_ = UsbSlotAtOrAfter(now);
  pinsFree_ = lastInPacket_ = now;
}

void Ft232rFifoTiming::submit(BusTransfer& transfer, Nanos now) {
  // Catches up before the transfer is queued; otherwise the slots already past would carry packets
  // of a transfer that did not exist yet.
  advance(now);
  transfer.moved = 0;
  transfer.done = transfer.cancelled = false;
  transfer.result = 0;
  switch (transfer.kind) {
    case BusTransfer::kControl:
      controls_.push_back(&transfer);
      break;
    case BusTransfer::kOut:
      outs_.push_back(&transfer);
      break;
    case BusTransfer::kIn:
      ins_.push_back(&transfer);
      break;
  }
  // Without time the transfer moves as far as it can right here; with time kept it waits for a
  // later advance().
  if (!timeKept_) advance(now);
}

void Ft232rFifoTiming::advance(Nanos now) {
  if (!timeKept_) {
    for (;;) {
      runPins(now);
      if (moveOnePacket(now, false, -1)) continue;
      // Nothing else can move: only now does a short packet leave.
      if (moveOnePacket(now, true, -1)) continue;
      break;
    }
    return;
  }
  lookedAt_ = now;
  for (;;) {
    if (!busy() && writeFifo_.empty()) {
      // An idle bus: no slot has anything to do until the next submission.
      nextSlot_ = std::max(nextSlot_, UsbSlotAtOrAfter(now));
      break;
    }
    const Nanos slotAt = UsbSlotStart(nextSlot_);
    if (slotAt > now) break;
    // The pins run first, so that the packet finds the FIFO room and the samples as they stand at
    // this slot. The slot passes whether or not a packet uses it.
    runPins(slotAt);
    moveOnePacket(slotAt, false, nextSlot_);
    ++nextSlot_;
  }
  runPins(now);
}

void Ft232rFifoTiming::runPins(Nanos until) {
  std::array<std::uint8_t, kWriteFifoBytes> run{};
  while (!writeFifo_.empty()) {
    if (timeKept_ && pinsFree_ > until) return;  // the pins are still on an earlier byte
    std::size_t n = writeFifo_.size();
    if (pins_.sampling()) {
      // Clamped so that the subtraction below cannot wrap around when more samples wait than the
      // read FIFO holds.
      const std::size_t waiting = std::min(pins_.samplesWaiting(), kReadFifoBytes);
      if (waiting == kReadFifoBytes) {
        // The read FIFO is full: the chip stops clocking until an IN packet
        // makes room, which happens in a slot from `until` on.
        pinsFree_ = std::max(pinsFree_, until);
        return;
      }
      n = std::min(n, kReadFifoBytes - waiting);
    }
    n = std::min(n, run.size());
    // The bytes whose pin state starts by `until`.
    Nanos freeAt = pinsFree_;
    std::size_t fit = 0;
    // With pinsFree_ at 0, `until` at 250 and 100 ns a byte, bytes start at 0, 100 and 200: fit is
    // 3 and freeAt 300. At least one byte fits, since pinsFree_ is not past `until` here, so the
    // outer loop gets on.
    if (timeKept_) {
      while (fit < n && freeAt <= until) freeAt += std::max<Nanos>(1, pins_.nanosPerByte(fit++));
      n = fit;
    }
    std::copy_n(writeFifo_.begin(), n, run.begin());
    writeFifo_.erase(writeFifo_.begin(), writeFifo_.begin() + static_cast<std::ptrdiff_t>(n));
    pins_.clockOut(run.data(), n, timeKept_ ? pinsFree_ : until);
    if (timeKept_) pinsFree_ = freeAt;
  }
  // Idle pins take the next byte the moment it arrives.
  pinsFree_ = std::max(pinsFree_, until);
}

// A full packet of 62 samples may leave at once. Fewer, even none, wait for the latency: after a
// packet at 5 ms with a latency of 16 ms, a short one may leave from 21 ms on.
bool Ft232rFifoTiming::inPacketReady(Nanos at, bool latencyOver) const {
  if (pins_.samplesWaiting() >= static_cast<std::size_t>(kSamplesPerPacket)) return true;
  if (!timeKept_) return latencyOver;
  return at >= lastInPacket_ + pins_.latency();
}

// Moves at most one packet and tells whether it did, which keeps the untimed loop in advance()
// going. A queued control request goes ahead of all bulk packets.
bool Ft232rFifoTiming::moveOnePacket(Nanos at, bool latencyOver, std::int64_t slot) {
  const bool control = !controls_.empty();
  bool outReady = false;
  bool inReady = false;
  if (!control) {
    if (!outs_.empty()) {
      const BusTransfer& out = *outs_.front();
      const auto packet = static_cast<std::size_t>(std::min(kPacketBytes, out.length - out.moved));
      // A packet enters whole or not at all: with 70 bytes in the FIFO 58 are free, so a packet of
      // 64 waits while a last one of 22 goes in.
      outReady = kWriteFifoBytes - writeFifo_.size() >= packet;
    }
    // Sampled before the readiness check, because these samples may be what fills the packet.
    if (!ins_.empty()) pins_.sampleIdlePins(at, kSamplesPerPacket);
    inReady = !ins_.empty() && inPacketReady(at, latencyOver);
    // Leaves before take(), so that a chip with nothing to move claims no slot on the segment.
    if (!outReady && !inReady) return false;
  }
  // On a shared segment another chip's packet may have this slot.
  if (slot >= 0 && segment_ != nullptr && !segment_->take(slot, this, lookedAt_)) return false;
  if (control) {
    BusTransfer& transfer = *controls_.front();
    controls_.pop_front();
    const int result = pins_.actOnControl(transfer.request, at);
    // A negative result is an error: no bytes moved, and the error itself goes to finish().
    transfer.moved = std::max(result, 0);
    finish(transfer, at, result);
    return true;
  }
  const bool out = outReady && (!inReady || outTurn_);
  outTurn_ = !out;
  if (out) {
    BusTransfer& transfer = *outs_.front();
    const int packet = std::min(kPacketBytes, transfer.length - transfer.moved);
    writeFifo_.insert(writeFifo_.end(), transfer.data + transfer.moved,
                      transfer.data + transfer.moved + packet);
    transfer.moved += packet;
    if (transfer.moved == transfer.length) {
      outs_.pop_front();
      // An OUT transfer ends once its last byte is in the write FIFO; the pins may still have to
      // clock it out.
      finish(transfer, at, 0);
    }
  } else {
    moveInPacket(*ins_.front(), at);
  }
  return true;
}

// Fills one packet, status bytes first. A buffer of 128 bytes takes two full packets; one of 100
// ends after the first, as the 36 bytes left cannot hold another.
void Ft232rFifoTiming::moveInPacket(BusTransfer& in, Nanos at) {
  const int room = in.length - in.moved;
  int got = 0;
  if (room >= kStatusBytes) {
    std::uint8_t* packet = in.data + in.moved;
    pins_.packetStatus(packet);
    const auto want = static_cast<std::size_t>(std::min(kSamplesPerPacket, room - kStatusBytes));
    got = static_cast<int>(pins_.takeSamples(packet + kStatusBytes, want));
    in.moved += kStatusBytes + got;
  }
  lastInPacket_ = at;
  // A short packet, or a buffer without room for another, ends the transfer.
  if (got < kSamplesPerPacket || in.length - in.moved < kPacketBytes) {
    ins_.pop_front();
    finish(in, at, 0);
  }
}

void Ft232rFifoTiming::finish(BusTransfer& transfer, Nanos at, int result) {
  transfer.result = result;
  // With time kept, the host hears of the end only at UsbFrameEnd(), later than the packet's own
  // slot.
  transfer.doneAt = timeKept_ ? UsbFrameEnd(at) : at;
  transfer.done = true;
}

// Bytes of an OUT transfer that already reached the write FIFO stay there and still go to the
// pins.
bool Ft232rFifoTiming::cancel(BusTransfer& transfer, Nanos now, int result) {
  if (transfer.done) return false;
  Remove(controls_, &transfer);
  Remove(outs_, &transfer);
  Remove(ins_, &transfer);
  transfer.cancelled = true;
  transfer.result = result;
  transfer.doneAt = now;
  transfer.done = true;
  return true;
}

void Ft232rFifoTiming::failAll(int result, Nanos now) {
  for (auto* queue : {&controls_, &outs_, &ins_}) {
    while (!queue->empty()) {
      BusTransfer& transfer = *queue->front();
      // Off the queue before `done` is set, since the owner may act on the transfer from then on.
      queue->pop_front();
      transfer.result = result;
      transfer.doneAt = now;
      transfer.done = true;
    }
  }
  writeFifo_.clear();
}

}  // namespace vboard
