// A program's own libusb session on the emulated chip, for the tests that
// drive libusb's transfers and event handling themselves: the interface
// claimed, synchronous bit-bang (mode 4) on the link's pins; closed and
// ended when the test ends. Also the helpers those tests share.
#pragma once

#include <gtest/gtest.h>
#include <libusb.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "virtualboard/board_pins.h"

namespace usb_test {

inline constexpr unsigned kSessionTimeoutMs = 1000;

struct SyncBitbangSession {
  libusb_context* ctx = nullptr;
  libusb_device_handle* handle = nullptr;

  void open() {
    ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
    handle = libusb_open_device_with_vid_pid(ctx, 0x0403, 0x6001);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(libusb_set_auto_detach_kernel_driver(handle, 1), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_claim_interface(handle, 0), LIBUSB_SUCCESS);
    ASSERT_EQ(libusb_control_transfer(handle, 0x40, 0x0B, 0x0400 | vboard::kLinkMask, 1, nullptr, 0,
                                      kSessionTimeoutMs),
              0);
  }
  ~SyncBitbangSession() {
    if (handle != nullptr) libusb_close(handle);
    if (ctx != nullptr) libusb_exit(ctx);
  }
};

inline void LIBUSB_CALL MarkDone(libusb_transfer* transfer) {
  *static_cast<int*>(transfer->user_data) = 1;
}

// An asynchronous write of 1000 pin states that nobody reads: in
// synchronous bit-bang it stalls once the chip's read FIFO is full, and
// only a cancel or its own time-out (0: none) ends it. `done` is set then.
class StalledWrite {
 public:
  StalledWrite(libusb_device_handle* handle, unsigned timeoutMs, int* done)
      : states_(1000, vboard::kPinReset), transfer_(libusb_alloc_transfer(0)) {
    libusb_fill_bulk_transfer(transfer_, handle, 0x02, states_.data(),
                              static_cast<int>(states_.size()), MarkDone, done, timeoutMs);
  }
  ~StalledWrite() { libusb_free_transfer(transfer_); }
  StalledWrite(const StalledWrite&) = delete;
  StalledWrite& operator=(const StalledWrite&) = delete;

  libusb_transfer* transfer() const { return transfer_; }
  int submit() { return libusb_submit_transfer(transfer_); }

 private:
  std::vector<unsigned char> states_;
  libusb_transfer* transfer_;
};

// Handles events on `ctx` until `done` is set, each call allowed a minute,
// and says how many calls that took (at most 100): a call returns only when
// it has handled something or was interrupted.
inline int CallsUntilDone(libusb_context* ctx, int& done) {
  int calls = 0;
  while (done == 0 && calls < 100) {
    timeval tv{60, 0};
    EXPECT_EQ(libusb_handle_events_timeout_completed(ctx, &tv, &done), LIBUSB_SUCCESS);
    ++calls;
  }
  return calls;
}

// Takes IN packets with synchronous reads until `wanted` samples have come,
// for at most a minute; returns how many came.
inline std::size_t ReadSamples(libusb_device_handle* handle, std::size_t wanted) {
  std::vector<unsigned char> packets(4096);
  std::size_t samples = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       samples < wanted && std::chrono::steady_clock::now() < deadline;) {
    int got = 0;
    if (libusb_bulk_transfer(handle, 0x81, packets.data(), static_cast<int>(packets.size()), &got,
                             100) != LIBUSB_SUCCESS) {
      continue;
    }
    for (int at = 0; at < got; at += 64)
      samples += static_cast<std::size_t>(std::min(64, got - at) - 2);
  }
  return samples;
}

}  // namespace usb_test
