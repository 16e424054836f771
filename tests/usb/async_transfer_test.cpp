// libusb's asynchronous transfers on the emulated chip, as a program that
// speaks libusb itself uses them: a synchronous write that nobody reads
// stalls once the chip's read-back FIFO is full, and a cancel or the
// transfer's own time-out then ends it with what the chip took, with or
// without the chip's time kept; and a synchronous write finishes while the
// program's own reads, resubmitted from their callbacks, are in flight.
// The same with the reads synchronous on a thread of their own: a write that
// cannot finish now waits for its time-out, as on a real chip, so the reader
// may still take what stops it.
// A chip keeps no record of its traffic unless a test asks for one.
#include <gtest/gtest.h>
#include <libusb.h>
#include <sys/time.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/usb/bitbang_session.h"
#include "tests/usb/emulated_chip.h"
#include "virtualboard/board_pins.h"

namespace {

using usb_test::CallsUntilDone;
using usb_test::ReadSamples;
using usb_test::SyncBitbangSession;

constexpr unsigned kTimeoutMs = usb_test::kSessionTimeoutMs;

// A generous bound for what the tests wait for; it ends as soon as the
// awaited thing has happened.
std::chrono::steady_clock::time_point AMinuteFromNow() {
  return std::chrono::steady_clock::now() + std::chrono::minutes(1);
}

struct EndCase {
  const char* caption;
  bool chipTime;
  bool cancel;  // else the transfer's own time-out ends it
  libusb_transfer_status status;
};

class StalledWrite : public ::testing::TestWithParam<EndCase> {};

TEST_P(StalledWrite, EndsWithWhatTheChipTook) {
  const EndCase& c = GetParam();
  usb_test::EmulatedChips bus;
  bus.chip().keepChipTime(c.chipTime);
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  libusb_context* ctx = session.ctx;
  bus.board().clearRecords();

  int done = 0;
  usb_test::StalledWrite write(session.handle, c.cancel ? 0 : 50, &done);
  ASSERT_EQ(write.submit(), LIBUSB_SUCCESS);
  timeval next{};
  EXPECT_EQ(libusb_get_next_timeout(ctx, &next), 1);  // something to handle events for
  if (c.cancel) {
    // Until the chip has clocked the 256 states its read FIFO holds the
    // samples of, and stopped.
    for (const auto deadline = AMinuteFromNow();
         bus.board().samplesWaiting() < 256 && std::chrono::steady_clock::now() < deadline;) {
      timeval tv{0, 10'000};
      ASSERT_EQ(libusb_handle_events_timeout_completed(ctx, &tv, &done), LIBUSB_SUCCESS);
    }
    ASSERT_EQ(bus.board().samplesWaiting(), 256u);
    EXPECT_EQ(done, 0);  // stalled, not finished
    EXPECT_EQ(libusb_cancel_transfer(write.transfer()), LIBUSB_SUCCESS);
  }
  CallsUntilDone(ctx, done);
  ASSERT_EQ(done, 1);

  EXPECT_EQ(write.transfer()->status, c.status);
  // 256 states reached the pins and left their samples in the full read
  // FIFO; 128 more wait in the write FIFO.
  EXPECT_EQ(write.transfer()->actual_length, 256 + 128);
  EXPECT_EQ(bus.board().pinWrites().size(), 256u);
  EXPECT_EQ(bus.board().samplesWaiting(), 256u);
  EXPECT_EQ(libusb_cancel_transfer(write.transfer()), LIBUSB_ERROR_NOT_FOUND);  // over already
  EXPECT_EQ(libusb_get_next_timeout(ctx, &next), 0);
  EXPECT_EQ(libusb_release_interface(session.handle, 0), LIBUSB_SUCCESS);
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
  int inFlight = 0;
};

void LIBUSB_CALL CountAndResubmit(libusb_transfer* transfer) {
  auto* reader = static_cast<Reader*>(transfer->user_data);
  const bool completed = transfer->status == LIBUSB_TRANSFER_COMPLETED;
  if (completed && transfer->actual_length > 2)
    reader->samples += static_cast<std::size_t>(transfer->actual_length - 2);
  if (completed && reader->resubmit && libusb_submit_transfer(transfer) == LIBUSB_SUCCESS) return;
  --reader->inFlight;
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
    ++reader.inFlight;
    reads.push_back(read);
  }

  // Far more than both FIFOs hold.
  std::vector<unsigned char> states(4000, vboard::kPinReset);
  int written = 0;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, states.data(), static_cast<int>(states.size()),
                                 &written, 10'000),
            LIBUSB_SUCCESS);
  EXPECT_EQ(written, static_cast<int>(states.size()));
  for (const auto deadline = AMinuteFromNow();
       reader.samples < states.size() && std::chrono::steady_clock::now() < deadline;) {
    timeval tv{1, 0};
    ASSERT_EQ(libusb_handle_events_timeout(ctx, &tv), LIBUSB_SUCCESS);
  }
  EXPECT_EQ(bus.board().pinWrites().size(), states.size());
  EXPECT_EQ(reader.samples, states.size());

  // Every read ends, cancelled or completed, before its buffer goes.
  reader.resubmit = false;
  for (libusb_transfer* read : reads) libusb_cancel_transfer(read);
  for (int calls = 0; reader.inFlight > 0 && calls < 100; ++calls) {
    timeval tv{60, 0};
    ASSERT_EQ(libusb_handle_events_timeout(ctx, &tv), LIBUSB_SUCCESS);
  }
  EXPECT_EQ(reader.inFlight, 0);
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
  std::size_t samples = 0;
  std::thread reader([&] { samples = ReadSamples(handle, states.size()); });
  int written = 0;
  EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, states.data(), static_cast<int>(states.size()),
                                 &written, 10'000),
            LIBUSB_SUCCESS);
  EXPECT_EQ(written, static_cast<int>(states.size()));
  reader.join();
  EXPECT_EQ(bus.board().pinWrites().size(), states.size());
  EXPECT_EQ(samples, states.size());

  EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_SUCCESS);
}

// A chip plugged in the way the board tool finds its one chip keeps no
// record of the bytes it moves, so that a long session's memory stays flat;
// a test that reads the records asks for them.
TEST(TrafficRecords, AreKeptOnlyWhenAsked) {
  test_support::TempFolder folder("keldra-usb");
  vboard::EmulatedUsbBus& bus = vboard::TheEmulatedUsbBus();
  bus.clear();
  vboard::Ft232rUsbDevice& chip = bus.plug(folder.path(), "VB000001");
  {
    SyncBitbangSession session;
    ASSERT_NO_FATAL_FAILURE(session.open());
    std::vector<unsigned char> states(100, vboard::kPinReset);
    auto writeAndReadBack = [&] {
      int moved = 0;
      EXPECT_EQ(libusb_bulk_transfer(session.handle, 0x02, states.data(), 100, &moved, kTimeoutMs),
                LIBUSB_SUCCESS);
      EXPECT_EQ(ReadSamples(session.handle, states.size()), states.size());
    };

    writeAndReadBack();
    EXPECT_TRUE(chip.board().pinWrites().empty());
    EXPECT_TRUE(chip.board().calls().empty());
    EXPECT_TRUE(chip.bulkOutSizes().empty());
    EXPECT_TRUE(chip.controlRequests().empty());

    chip.keepRecords(true);
    writeAndReadBack();
    EXPECT_EQ(chip.board().pinWrites().size(), states.size());
    EXPECT_FALSE(chip.board().calls().empty());
    EXPECT_EQ(chip.bulkOutSizes(), std::vector<int>{100});
    EXPECT_EQ(libusb_release_interface(session.handle, 0), LIBUSB_SUCCESS);
  }
  bus.clear();
}

}  // namespace
