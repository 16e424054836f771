// libusb's asynchronous transfers on the emulated chip, as a program that
// speaks libusb itself uses them: a synchronous write that nobody reads
// stalls once the chip's read-back FIFO is full, and a cancel or the
// transfer's own time-out then ends it with what the chip took, with or
// without the chip's time kept; and a synchronous write finishes while the
// program's own reads, resubmitted from their callbacks, are in flight.
// The same with the reads synchronous on a thread of their own: a write that
// cannot finish now waits for its time-out, as on a real chip, so the reader
// may still take what stops it.
// Event handling with nothing to handle waits as libusb's does, until its
// time-out or libusb_interrupt_event_handler, instead of returning at once.
#include <gtest/gtest.h>
#include <libusb.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "tests/usb/emulated_chip.h"
#include "virtualboard/board_pins.h"

namespace {

constexpr unsigned kTimeoutMs = 1000;

// A program's own libusb session on the emulated chip: the interface
// claimed, synchronous bit-bang (mode 4) on the link's pins; closed and
// ended when the test ends.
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
                                      kTimeoutMs),
              0);
  }
  ~SyncBitbangSession() {
    if (handle != nullptr) libusb_close(handle);
    if (ctx != nullptr) libusb_exit(ctx);
  }
};

struct EndCase {
  const char* caption;
  bool chipTime;
  bool cancel;  // else the transfer's own time-out ends it
  libusb_transfer_status status;
};

class StalledWrite : public ::testing::TestWithParam<EndCase> {};

void LIBUSB_CALL MarkDone(libusb_transfer* transfer) {
  *static_cast<int*>(transfer->user_data) = 1;
}

TEST_P(StalledWrite, EndsWithWhatTheChipTook) {
  const EndCase& c = GetParam();
  usb_test::EmulatedChips bus;
  bus.chip().keepChipTime(c.chipTime);
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  libusb_context* ctx = session.ctx;
  libusb_device_handle* handle = session.handle;
  bus.board().clearRecords();

  std::vector<unsigned char> states(1000, vboard::kPinReset);
  libusb_transfer* transfer = libusb_alloc_transfer(0);
  int done = 0;
  libusb_fill_bulk_transfer(transfer, handle, 0x02, states.data(), static_cast<int>(states.size()),
                            MarkDone, &done, c.cancel ? 0 : 50);
  ASSERT_EQ(libusb_submit_transfer(transfer), LIBUSB_SUCCESS);
  timeval next{};
  EXPECT_EQ(libusb_get_next_timeout(ctx, &next), 1);  // something to handle events for
  // Long enough for the chip to clock its 256 samples and stop.
  timeval wait{0, 20'000};
  ASSERT_EQ(libusb_handle_events_timeout_completed(ctx, &wait, &done), LIBUSB_SUCCESS);
  EXPECT_EQ(done, 0);
  if (c.cancel) {
    EXPECT_EQ(libusb_cancel_transfer(transfer), LIBUSB_SUCCESS);
  }
  for (int round = 0; done == 0 && round < 1000; ++round) {
    timeval tv{0, 10'000};
    ASSERT_EQ(libusb_handle_events_timeout_completed(ctx, &tv, &done), LIBUSB_SUCCESS);
  }
  ASSERT_EQ(done, 1);

  EXPECT_EQ(transfer->status, c.status);
  // 256 states reached the pins and left their samples in the full read
  // FIFO; 128 more wait in the write FIFO.
  EXPECT_EQ(transfer->actual_length, 256 + 128);
  EXPECT_EQ(bus.board().pinWrites().size(), 256u);
  EXPECT_EQ(bus.board().samplesWaiting(), 256u);
  EXPECT_EQ(libusb_cancel_transfer(transfer), LIBUSB_ERROR_NOT_FOUND);  // over already
  EXPECT_EQ(libusb_get_next_timeout(ctx, &next), 0);

  libusb_free_transfer(transfer);
  EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StalledWrite,
    ::testing::Values(EndCase{"CancelledNoTime", false, true, LIBUSB_TRANSFER_CANCELLED},
                      EndCase{"CancelledChipTime", true, true, LIBUSB_TRANSFER_CANCELLED},
                      EndCase{"TimedOutNoTime", false, false, LIBUSB_TRANSFER_TIMED_OUT},
                      EndCase{"TimedOutChipTime", true, false, LIBUSB_TRANSFER_TIMED_OUT}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.caption); });

// A program that keeps its reads in flight, each resubmitted from its
// callback, and writes with libusb's synchronous call on the same thread, as
// it may on a real chip: libusb handles events while a synchronous call
// waits, so the reads drain the read-back FIFO and the write is taken whole.
struct Reader {
  std::size_t samples = 0;
  bool resubmit = true;
};

void LIBUSB_CALL CountAndResubmit(libusb_transfer* transfer) {
  auto* reader = static_cast<Reader*>(transfer->user_data);
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED) return;
  if (transfer->actual_length > 2)
    reader->samples += static_cast<std::size_t>(transfer->actual_length - 2);
  if (reader->resubmit) libusb_submit_transfer(transfer);
}

class WriteWhileReadsFly : public ::testing::TestWithParam<bool> {};

TEST_P(WriteWhileReadsFly, TakesTheWholeWriteAndItsSamples) {
  usb_test::EmulatedChips bus;
  bus.chip().keepChipTime(GetParam());
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  libusb_context* ctx = session.ctx;
  libusb_device_handle* handle = session.handle;
  ASSERT_EQ(libusb_control_transfer(handle, 0x40, 0x09, 1, 1, nullptr, 0, kTimeoutMs), 0);
  bus.board().clearRecords();

  Reader reader;
  constexpr int kReads = 8;
  std::vector<std::vector<unsigned char>> buffers(kReads, std::vector<unsigned char>(64));
  std::vector<libusb_transfer*> reads;
  for (auto& buffer : buffers) {
    libusb_transfer* read = libusb_alloc_transfer(0);
    libusb_fill_bulk_transfer(read, handle, 0x81, buffer.data(), 64, CountAndResubmit, &reader, 0);
    ASSERT_EQ(libusb_submit_transfer(read), LIBUSB_SUCCESS);
    reads.push_back(read);
  }

  // Far more than both FIFOs hold.
  std::vector<unsigned char> states(4000, vboard::kPinReset);
  int written = 0;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, states.data(), static_cast<int>(states.size()),
                                 &written, 10'000),
            LIBUSB_SUCCESS);
  EXPECT_EQ(written, static_cast<int>(states.size()));
  for (int round = 0; reader.samples < states.size() && round < 1000; ++round) {
    timeval tv{0, 10'000};
    ASSERT_EQ(libusb_handle_events_timeout(ctx, &tv), LIBUSB_SUCCESS);
  }
  EXPECT_EQ(bus.board().pinWrites().size(), states.size());
  EXPECT_EQ(reader.samples, states.size());

  reader.resubmit = false;
  for (libusb_transfer* read : reads) libusb_cancel_transfer(read);
  timeval tv{0, 20'000};
  libusb_handle_events_timeout(ctx, &tv);
  for (libusb_transfer* read : reads) libusb_free_transfer(read);
  EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Times, WriteWhileReadsFly, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ChipTime" : "NoTime");
                         });

// A reader thread of synchronous reads beside a synchronous write, as a
// program with a thread per direction has them; without the chip's time,
// where nothing waits for the pins, the write must not give up at once.
TEST(WriteBesideAReaderThread, IsTakenWholeWithoutTheChipsTime) {
  usb_test::EmulatedChips bus;
  bus.chip().keepChipTime(false);
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  libusb_device_handle* handle = session.handle;
  bus.board().clearRecords();

  std::vector<unsigned char> states(4000, vboard::kPinReset);
  std::atomic<bool> stop{false};
  std::size_t samples = 0;
  std::thread reader([&] {
    std::vector<unsigned char> packets(4096);
    while (!stop) {
      int got = 0;
      if (libusb_bulk_transfer(handle, 0x81, packets.data(), static_cast<int>(packets.size()), &got,
                               100) != LIBUSB_SUCCESS) {
        continue;
      }
      for (int at = 0; at < got; at += 64)
        samples += static_cast<std::size_t>(std::min(64, got - at) - 2);
      if (samples >= states.size()) break;
    }
  });
  int written = 0;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, states.data(), static_cast<int>(states.size()),
                                 &written, 10'000),
            LIBUSB_SUCCESS);
  EXPECT_EQ(written, static_cast<int>(states.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  reader.join();
  EXPECT_EQ(bus.board().pinWrites().size(), states.size());
  EXPECT_EQ(samples, states.size());

  EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_SUCCESS);
}

// A thread that handles events in a loop while nothing is on its way, as an
// event thread of hidapi's kind does, waits instead of spinning.
TEST(EventHandling, WaitsForItsTimeOutOrAnInterruption) {
  usb_test::EmulatedChips bus;
  libusb_context* ctx = nullptr;
  ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);

  const auto start = std::chrono::steady_clock::now();
  timeval wait{0, 200'000};
  EXPECT_EQ(libusb_handle_events_timeout(ctx, &wait), LIBUSB_SUCCESS);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  std::atomic<bool> returned{false};
  std::thread handler([&] {
    libusb_handle_events(ctx);  // libusb's own 60 s
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned);
  libusb_interrupt_event_handler(ctx);
  handler.join();
  EXPECT_TRUE(returned);
  libusb_exit(ctx);
}

}  // namespace
