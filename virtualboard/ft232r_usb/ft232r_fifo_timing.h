// When each byte of a bulk transfer moves, on an FT232R: between the host's
// transfers and the chip's two FIFOs over the USB frames, and between the
// FIFOs and the pins at the divisor's pace (the chip facts: docs/emulated-ft232r.md).
// One caller at a time: the chip's front end holds its lock around every call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "virtualboard/board_pins.h"
#include "virtualboard/ft232r_usb/usb_segment.h"

namespace vboard {

// The chip's end of the data path.
class Ft232rPinEnd {
 public:
  virtual ~Ft232rPinEnd() = default;
  // Puts `count` bytes of the write FIFO on the pins (on TXD in UART mode),
  // the first at `at`, each nanosPerByte() after the one before.
  virtual void clockOut(const std::uint8_t* data, std::size_t count, Nanos at) = 0;
  // How long the written byte `ahead` places after the next one takes, in
  // the present mode at the present rate (the pin states may be uneven).
  virtual Nanos nanosPerByte(std::size_t ahead) const = 0;
  // Synchronous bit-bang: every byte clocked leaves a sample in the read FIFO.
  virtual bool sampling() const = 0;
  virtual std::size_t samplesWaiting() const = 0;
  // Asynchronous bit-bang samples the idle pins as well: those due by `at`,
  // or, where no time is kept, up to `atLeast` waiting samples.
  virtual void sampleIdlePins(Nanos at, std::size_t atLeast) = 0;
  // Moves up to `count` samples into an IN packet; returns how many arrived.
  virtual std::size_t takeSamples(std::uint8_t* data, std::size_t count) = 0;
  // The two status bytes that start every IN packet.
  virtual void packetStatus(std::uint8_t* two) const = 0;
  virtual Nanos latency() const = 0;
  // A control request acted on at `at`; returns its result (bytes or error).
  virtual int actOnControl(const std::function<int()>& request, Nanos at) = 0;
};

// One transfer on its way, owned by whoever submitted it.
struct BusTransfer {
  enum Kind { kOut, kIn, kControl };
  Kind kind = kOut;
  std::uint8_t* data = nullptr;
  int length = 0;
  std::function<int()> request;  // kControl: the request itself

  int moved = 0;  // bytes moved (IN: status bytes included)
  // No packet moves for it any more, and the host hears of it from doneAt
  // on. Set last, after the other fields: the host's thread may look at it
  // without the chip's lock, and then finds the others as they were left.
  std::atomic<bool> done = false;
  Nanos doneAt = 0;
  bool cancelled = false;
  int result = 0;  // 0 or libusb's error number; kControl: the request's result
};

class Ft232rFifoTiming {
 public:
  static constexpr std::size_t kWriteFifoBytes = 128;
  static constexpr std::size_t kReadFifoBytes = 256;
  static constexpr int kPacketBytes = 64;
  static constexpr int kStatusBytes = 2;
  static constexpr int kSamplesPerPacket = kPacketBytes - kStatusBytes;

  Ft232rFifoTiming(Ft232rPinEnd& pins, bool timeKept) : pins_(pins), timeKept_(timeKept) {}

  bool timeKept() const { return timeKept_; }
  void keepTime(bool on, Nanos now);
  // The segment whose slots the packets take while time is kept; none: a
  // segment of its own that nothing counts.
  void shareSlots(UsbSegment* segment) { segment_ = segment; }
  const UsbSegment* segment() const { return segment_; }

  // Queues `transfer` behind the others of its kind; it takes part from the
  // first slot at `now` on.
  void submit(BusTransfer& transfer, Nanos now);
  // Runs bus and pins up to `now` (time kept), or as far as they go.
  void advance(Nanos now);
  // Takes a transfer that is still queued off the bus: done now, with what it
  // moved so far. False if it was not queued.
  bool cancel(BusTransfer& transfer, Nanos now, int result);
  // Every queued transfer ends with `result`, and the write FIFO is lost
  // (unplugged, or the interface released).
  void failAll(int result, Nanos now);
  // The chip's purge of the bytes not yet on the pins.
  void dropUnsent() { writeFifo_.clear(); }

  bool busy() const { return !controls_.empty() || !outs_.empty() || !ins_.empty(); }
  std::size_t bytesUnsent() const { return writeFifo_.size(); }

 private:
  void runPins(Nanos until);
  // `slot` < 0: no time is kept, no slot is taken.
  bool moveOnePacket(Nanos at, bool latencyOver, std::int64_t slot);
  bool inPacketReady(Nanos at, bool latencyOver) const;
  void moveInPacket(BusTransfer& in, Nanos at);
  void finish(BusTransfer& transfer, Nanos at, int result);

  Ft232rPinEnd& pins_;
  bool timeKept_;
  UsbSegment* segment_ = nullptr;
  std::deque<BusTransfer*> controls_;
  std::deque<BusTransfer*> outs_;
  std::deque<BusTransfer*> ins_;
  std::deque<std::uint8_t> writeFifo_;
  std::int64_t nextSlot_ = 0;
  Nanos pinsFree_ = 0;      // when the pins may take their next byte
  Nanos lastInPacket_ = 0;  // the latency timer runs from here
  bool outTurn_ = true;     // OUT and IN take turns when both are ready
  Nanos lookedAt_ = 0;      // the time the bus was last run up to
};

}  // namespace vboard
