// libusb's event handling on the emulated chip where threads meet, as libusb
// itself behaves:
// - an interruption (libusb_interrupt_event_handler) ends the call in
//   progress, and one made before any call ends the next call, once;
// - a thread in libusb_wait_for_event is woken by a transfer that finished
//   between its look at its transfers and its wait;
// - each context has its own transfers and events: handling one never runs
//   another's callbacks, nor takes its interruption;
// - a call that waits lets go of the bus wholly, even from a callback, so
//   other threads keep using it meanwhile.
// A call with nothing to handle waits for its time-out instead of spinning.
// Every case waits for what it expects to happen, under a generous bound, and
// counts calls where it must tell "returned at once" from "waited".
#include <gtest/gtest.h>
#include <libusb.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <latch>
#include <thread>
#include <vector>

#include "tests/usb/bitbang_session.h"
#include "tests/usb/emulated_chip.h"
#include "virtualboard/board_pins.h"

namespace {

using usb_test::CallsUntilDone;
using usb_test::StalledWrite;
using usb_test::SyncBitbangSession;

// A transfer's own time-out long enough to show that a call ended for
// something else first; the test ends long before it.
constexpr unsigned kRescueMs = 30'000;
// A time-out the tests wait for.
constexpr unsigned kShortMs = 200;

// An asynchronous vendor request (the latency timer read back) that
// finishes as soon as events are handled, without a claim.
class LatencyRead {
 public:
  LatencyRead(libusb_device_handle* handle, libusb_transfer_cb_fn done, void* userData)
      : buffer_(LIBUSB_CONTROL_SETUP_SIZE + 1), transfer_(libusb_alloc_transfer(0)) {
    libusb_fill_control_setup(buffer_.data(), 0xC0, 0x0A, 0, 1, 1);
    libusb_fill_control_transfer(transfer_, handle, buffer_.data(), done, userData, 5000);
  }
  ~LatencyRead() { libusb_free_transfer(transfer_); }
  LatencyRead(const LatencyRead&) = delete;
  LatencyRead& operator=(const LatencyRead&) = delete;

  int submit() { return libusb_submit_transfer(transfer_); }

 private:
  std::vector<unsigned char> buffer_;
  libusb_transfer* transfer_;
};

// With a stalled transfer in flight, a call waits for that transfer's
// time-out: one call, however long the wait, as a thread that handles
// events in a loop must not spin.
TEST(EventHandling, WaitsForTheTransfersTimeOutInOneCall) {
  usb_test::EmulatedChips bus;
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  int done = 0;
  StalledWrite write(session.handle, kShortMs, &done);
  ASSERT_EQ(write.submit(), LIBUSB_SUCCESS);

  EXPECT_EQ(CallsUntilDone(session.ctx, done), 1);
  EXPECT_EQ(write.transfer()->status, LIBUSB_TRANSFER_TIMED_OUT);
}

// libusb keeps an interruption until a call takes it: made before the call,
// it ends that call at once, and only that one.
TEST(Interruption, MadeBeforeTheCallEndsTheNextCallOnce) {
  usb_test::EmulatedChips bus;
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  int stalledDone = 0;
  StalledWrite stalled(session.handle, kRescueMs, &stalledDone);
  ASSERT_EQ(stalled.submit(), LIBUSB_SUCCESS);

  libusb_interrupt_event_handler(session.ctx);
  timeval minute{60, 0};
  EXPECT_EQ(libusb_handle_events_timeout_completed(session.ctx, &minute, &stalledDone),
            LIBUSB_SUCCESS);
  EXPECT_EQ(stalledDone, 0);  // the interruption ended it, not the write's time-out
  EXPECT_EQ(libusb_cancel_transfer(stalled.transfer()), LIBUSB_SUCCESS);
  CallsUntilDone(session.ctx, stalledDone);

  // Taken: the next call waits for its transfer again.
  int done = 0;
  StalledWrite write(session.handle, kShortMs, &done);
  ASSERT_EQ(write.submit(), LIBUSB_SUCCESS);
  EXPECT_EQ(CallsUntilDone(session.ctx, done), 1);
  EXPECT_EQ(write.transfer()->status, LIBUSB_TRANSFER_TIMED_OUT);
}

// An event thread of hidapi's kind: it handles events with libusb's own
// wait until the program interrupts it, whether the interruption comes while
// the thread waits or before its call has begun.
TEST(Interruption, EndsAnEventThreadsCall) {
  usb_test::EmulatedChips bus;
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  int done = 0;
  StalledWrite stalled(session.handle, kRescueMs, &done);
  ASSERT_EQ(stalled.submit(), LIBUSB_SUCCESS);

  std::latch started(1);
  int result = 1;
  std::thread handler([&] {
    started.count_down();
    result = libusb_handle_events_completed(session.ctx, &done);
  });
  started.wait();
  libusb_interrupt_event_handler(session.ctx);
  handler.join();
  EXPECT_EQ(result, LIBUSB_SUCCESS);
  EXPECT_EQ(done, 0);

  EXPECT_EQ(libusb_cancel_transfer(stalled.transfer()), LIBUSB_SUCCESS);
  CallsUntilDone(session.ctx, done);
}

// libusb wakes its waiters under their lock: a transfer that finishes while
// a waiter holds that lock, between its look at `completed` and its wait,
// still wakes it. Each round holds that window open until the callback has
// run; a wake-up lost there would leave the waiter to its minute.
struct Completion {
  std::atomic<bool> seen{false};
  int done = 0;
};

void LIBUSB_CALL Complete(libusb_transfer* transfer) {
  auto* completion = static_cast<Completion*>(transfer->user_data);
  completion->done = 1;
  completion->seen = true;
}

TEST(EventWaiters, AreWokenByACompletionBetweenTheirLookAndTheirWait) {
  usb_test::EmulatedChips bus;
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  libusb_context* ctx = session.ctx;

  for (int round = 0; round < 20; ++round) {
    Completion completion;
    LatencyRead read(session.handle, Complete, &completion);
    ASSERT_EQ(read.submit(), LIBUSB_SUCCESS);
    std::latch looked(1);
    bool finishedBeforeTheLook = true;
    int waited = -1;
    std::thread waiter([&] {
      libusb_lock_event_waiters(ctx);
      finishedBeforeTheLook = completion.seen;
      looked.count_down();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!completion.seen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      timeval minute{60, 0};
      waited = libusb_wait_for_event(ctx, &minute);
      libusb_unlock_event_waiters(ctx);
    });
    looked.wait();
    CallsUntilDone(ctx, completion.done);
    waiter.join();
    ASSERT_FALSE(finishedBeforeTheLook);
    ASSERT_EQ(waited, 0) << "round " << round << ": the waiter slept through the completion";
  }
}

// Two contexts on two chips: each context's events are its own.
TEST(Contexts, HandleOnlyTheirOwnTransfersAndInterruptions) {
  usb_test::EmulatedChips bus({"VB000001", "VB000002"});
  SyncBitbangSession first;
  ASSERT_NO_FATAL_FAILURE(first.open());  // the first chip
  libusb_context* other = nullptr;
  ASSERT_EQ(libusb_init(&other), LIBUSB_SUCCESS);
  libusb_device** list = nullptr;
  ASSERT_EQ(libusb_get_device_list(other, &list), 2);
  libusb_device_handle* second = nullptr;
  ASSERT_EQ(libusb_open(list[1], &second), LIBUSB_SUCCESS);
  libusb_free_device_list(list, 1);

  Completion mine;
  Completion theirs;
  LatencyRead myRead(first.handle, Complete, &mine);
  LatencyRead theirRead(second, Complete, &theirs);
  ASSERT_EQ(myRead.submit(), LIBUSB_SUCCESS);
  ASSERT_EQ(theirRead.submit(), LIBUSB_SUCCESS);

  // Events on the first context, and a synchronous call there, which handles
  // that context's events while it waits.
  EXPECT_EQ(CallsUntilDone(first.ctx, mine.done), 1);
  unsigned char latency = 0;
  EXPECT_EQ(libusb_control_transfer(first.handle, 0xC0, 0x0A, 0, 1, &latency, 1, 5000), 1);
  EXPECT_EQ(theirs.done, 0);
  timeval next{};
  EXPECT_EQ(libusb_get_next_timeout(other, &next), 1);  // still on its way there
  EXPECT_EQ(libusb_get_next_timeout(first.ctx, &next), 0);

  // An interruption of the first context is not the other's to take: the
  // other's call returns for its transfer, and the interruption still ends
  // the first context's next call.
  libusb_interrupt_event_handler(first.ctx);
  EXPECT_EQ(CallsUntilDone(other, theirs.done), 1);
  int stalledDone = 0;
  StalledWrite stalled(first.handle, kRescueMs, &stalledDone);
  ASSERT_EQ(stalled.submit(), LIBUSB_SUCCESS);
  timeval minute{60, 0};
  EXPECT_EQ(libusb_handle_events_timeout_completed(first.ctx, &minute, &stalledDone),
            LIBUSB_SUCCESS);
  EXPECT_EQ(stalledDone, 0);  // the interruption, kept for its own context
  EXPECT_EQ(libusb_cancel_transfer(stalled.transfer()), LIBUSB_SUCCESS);
  CallsUntilDone(first.ctx, stalledDone);

  libusb_close(second);
  libusb_exit(other);
}

// A callback that makes a synchronous write holds the bus lock twice (the
// event handling's level and the write's). While the write waits for a
// reader, the bus must be free for the reader's thread; had the wait let go
// of one level only, the reader would be kept off until the write gave up.
struct WriteFromCallback {
  libusb_device_handle* handle = nullptr;
  std::latch entered{1};
  std::vector<unsigned char> states = std::vector<unsigned char>(1000, vboard::kPinReset);
  int result = 1;
  int written = 0;
  int done = 0;
};

void LIBUSB_CALL WriteSynchronously(libusb_transfer* transfer) {
  auto* w = static_cast<WriteFromCallback*>(transfer->user_data);
  w->entered.count_down();
  w->result = libusb_bulk_transfer(w->handle, 0x02, w->states.data(),
                                   static_cast<int>(w->states.size()), &w->written, kRescueMs);
  w->done = 1;
}

TEST(WaitInBusTime, LetsGoOfEveryLevelOfTheBusLock) {
  usb_test::EmulatedChips bus;
  SyncBitbangSession session;
  ASSERT_NO_FATAL_FAILURE(session.open());
  WriteFromCallback w;
  w.handle = session.handle;
  LatencyRead trigger(session.handle, WriteSynchronously, &w);
  ASSERT_EQ(trigger.submit(), LIBUSB_SUCCESS);

  std::thread handler([&] { CallsUntilDone(session.ctx, w.done); });
  w.entered.wait();
  // The write stalls after 256 states until these reads take their samples.
  const std::size_t samples = usb_test::ReadSamples(session.handle, w.states.size());
  handler.join();

  EXPECT_EQ(w.result, LIBUSB_SUCCESS);
  EXPECT_EQ(w.written, static_cast<int>(w.states.size()));
  EXPECT_EQ(samples, w.states.size());
  EXPECT_EQ(bus.board().pinWrites().size(), w.states.size());
}

}  // namespace
