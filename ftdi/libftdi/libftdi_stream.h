// One chip's streamed writes: the states go out as one bulk OUT transfer
// while, in synchronous bit-bang, a few bulk IN transfers collect their
// samples, each resubmitted as it completes, all handled on the calling
// thread (see libftdi_driver.cpp for why a write streams at all).
//
// libusb calls a transfer back from whichever event handling runs next: the
// stream's own, or that of a synchronous control transfer, or of the close.
// So the transfers, their buffers and the state their callbacks write live
// in this object, which lives as long as the chip's context is open, never
// in a write's stack frame. A write returns only once none of its transfers
// is on its way, unless they cannot settle (the cancel is not done after
// the rounds allowed, or event handling fails outright): then they stay
// parked here, and are waited for before the next write submits anything and
// before the chip is closed. A signal that ends libusb's poll
// (LIBUSB_ERROR_INTERRUPTED: Ctrl+C, SIGTERM, SIGHUP) ends nothing here;
// the stop takes effect at the driver's next call.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

struct ftdi_context;
struct libusb_transfer;

namespace ftdi {

class LibftdiStream {
 public:
  // `context` is open and stays open for this object's life.
  explicit LibftdiStream(ftdi_context* context);
  // Frees the transfers. Call only once the stream has settled or the
  // chip's USB handle is closed: libusb_close takes a handle's transfers off
  // libusb's list, so none of them is called back after it.
  ~LibftdiStream();
  LibftdiStream(const LibftdiStream&) = delete;
  LibftdiStream& operator=(const LibftdiStream&) = delete;

  // Writes `count` states; with `samples`, appends one sample per state to
  // it. False on a USB error, a chip that delivered too little, a deadline
  // passed, or transfers still parked from an earlier write. `written`: the
  // states the chip took.
  bool write(const std::uint8_t* data, std::uint32_t count, std::vector<std::uint8_t>* samples,
             std::chrono::steady_clock::time_point deadline, std::uint32_t* written);

  // Waits for transfers still parked, as a write does for its own; true once
  // none is on its way.
  bool drain();

 private:
  // IN transfers kept in flight while a synchronous write streams, and their
  // size: while one completes (at a frame's end) the next already collects,
  // so the read-back FIFO is emptied in every frame.
  static constexpr int kReadsInFlight = 3;
  static constexpr int kReadTransferBytes = 4096;

  static void OutDone(libusb_transfer* transfer);
  static void InDone(libusb_transfer* transfer);
  bool submit(libusb_transfer* transfer);
  void collect(const libusb_transfer& transfer);

  ftdi_context* context_;
  libusb_transfer* out_ = nullptr;
  std::array<libusb_transfer*, kReadsInFlight> ins_{};
  // libusb takes an OUT transfer's buffer as writable; it only reads it.
  std::vector<unsigned char> states_;
  std::array<std::array<unsigned char, kReadTransferBytes>, kReadsInFlight> buffers_{};

  // The write under way; null once it has returned, so that a parked read
  // that comes back later adds nothing.
  std::vector<std::uint8_t>* samples_ = nullptr;
  int packetSize_ = 64;
  std::uint32_t wanted_ = 0;  // samples still to come
  int inFlight_ = 0;
  bool stopping_ = true;  // no more resubmissions: the write is over
  bool outDone_ = false;
  int outMoved_ = 0;
  bool failed_ = false;  // a transfer ended with an error (unplugged, say)
};

}  // namespace ftdi
