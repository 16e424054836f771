// A signal that arrives while libusb polls ends the poll: event handling
// returns LIBUSB_ERROR_INTERRUPTED without handling anything. Ctrl+C,
// SIGTERM and a closed terminal (SIGHUP) are the ways to stop a command, so
// a real board sees exactly that in the middle of a streamed read-back.
// Here the stand-in returns it where the test places it:
// - the switch itself, on every event-handling call of libusb's;
// - a streamed read-back through libftdi1 with the interruptions at every
//   point of its event handling, in bursts of several, and in storms long
//   enough that the write's transfers cannot settle: the samples come back
//   right, and no transfer is left on its way, or one that is waits in the
//   driver until the next write or the close takes it back;
// - `torvik read` (the very function main runs) stopped by each stop signal
//   in the middle of its read-back: the command ends with 128 + the
//   signal's number, nothing is on its way afterwards, the target is let go
//   and ftdi_sio has the chip again; under ASan nothing touched memory
//   that was gone.
#include <gtest/gtest.h>
#include <libusb.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ftdi/libftdi/libftdi_driver.h"
#include "isp/isp_link.h"
#include "shell/cli/run_command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/usb/emulated_chip.h"
#include "tests/usb/watched_err.h"
#include "virtualboard/libusb_standin/event_interrupts.h"

#if defined(__SANITIZE_ADDRESS__)
// A transfer called back after its write returned would write into that
// write's stack frame: ASan sees that only with frames kept apart.
extern "C" const char* __asan_default_options() {
  return "detect_stack_use_after_return=1";
}
#endif

namespace {

using usb_test::EmulatedChips;
using usb_test::WatchedErr;
using vboard::usb::EventHandlingCalls;
using vboard::usb::InterruptEventHandling;
using vboard::usb::InterruptEventHandlingAfter;
using vboard::usb::InterruptEventHandlingWhen;

// Any transfer of any libusb context submitted and not yet handed to its
// callback.
bool TransfersOnTheirWay() {
  return vboard::usb::TransfersOnTheirWay() > 0;
}

// Nothing armed is left for the next test, whatever this one did.
struct Disarmed {
  ~Disarmed() { InterruptEventHandling(0); }
};

TEST(EventInterrupts, EveryEventHandlingCallReturnsInterruptedWhileArmed) {
  Disarmed disarmed;
  EmulatedChips bus;
  libusb_context* ctx = nullptr;
  ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
  timeval none{0, 0};
  int completed = 1;  // handled at once, so an uninterrupted call returns at once
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"handle_events", [&] { return libusb_handle_events(ctx); }},
      {"handle_events_timeout", [&] { return libusb_handle_events_timeout(ctx, &none); }},
      {"handle_events_timeout_completed",
       [&] { return libusb_handle_events_timeout_completed(ctx, &none, &completed); }},
      {"handle_events_completed", [&] { return libusb_handle_events_completed(ctx, &completed); }},
      {"handle_events_locked", [&] { return libusb_handle_events_locked(ctx, &none); }},
  };
  for (const auto& [name, call] : calls) {
    // handle_events has no time-out of its own: it is tried only while armed.
    const bool waitsWhenFree = std::string(name) == "handle_events";
    InterruptEventHandling(2);
    EXPECT_EQ(call(), LIBUSB_ERROR_INTERRUPTED) << name;
    EXPECT_EQ(call(), LIBUSB_ERROR_INTERRUPTED) << name;
    if (!waitsWhenFree) {
      EXPECT_EQ(call(), LIBUSB_SUCCESS) << name;
    }

    // Two calls handled as usual, then one interrupted, with its signal's
    // handler run before it returns.
    static volatile std::sig_atomic_t caught = 0;
    caught = 0;
    auto* before = std::signal(SIGUSR1, [](int) { caught = 1; });
    if (waitsWhenFree) {
      InterruptEventHandlingAfter(0, 1, SIGUSR1);
    } else {
      InterruptEventHandlingAfter(2, 1, SIGUSR1);
      EXPECT_EQ(call(), LIBUSB_SUCCESS) << name;
      EXPECT_EQ(call(), LIBUSB_SUCCESS) << name;
      EXPECT_EQ(caught, 0) << name;
    }
    const long calledBefore = EventHandlingCalls();
    EXPECT_EQ(call(), LIBUSB_ERROR_INTERRUPTED) << name;
    EXPECT_EQ(caught, 1) << name;
    EXPECT_EQ(EventHandlingCalls(), calledBefore + 1) << name << ": one step per call";
    std::signal(SIGUSR1, before);
    if (!waitsWhenFree) {
      EXPECT_EQ(call(), LIBUSB_SUCCESS) << name;
    }
  }
  libusb_exit(ctx);
}

// A pattern that keeps RESET high (the target stays out of programming mode)
// and walks the other lines through their combinations.
std::vector<std::uint8_t> States(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t k = 0; k < n; ++k) {
    bytes[k] = static_cast<std::uint8_t>(((k * 37) & 0xC0) | isp::kPinReset);
  }
  return bytes;
}

// The event handling that follows the cancel of a write's surplus reads:
// something is still on its way, but nothing waits on the chip any more.
// With the chip's time kept every synchronous write ends with such a round,
// since the reads beyond the last sample wait for the latency timer.
bool CancelsToCollect(vboard::Ft232rUsbDevice& chip) {
  return TransfersOnTheirWay() && !chip.busy();
}

// The chip open in synchronous bit-bang, and one page batch of states (the
// longest write a read-back makes) with the samples a clean write of them
// gets after a first one, and how many event-handling calls that write makes.
class ReadBack : public ::testing::Test {
 protected:
  void open(bool chipTime) {
    bus_.chip().keepChipTime(chipTime);
    reopen();
    states_ = States(driver_->synchronousWriteLimit());
    ASSERT_EQ(writeAndRead(&clean_), ftdi::FT_OK);
    const long before = EventHandlingCalls();
    ASSERT_EQ(writeAndRead(&clean_), ftdi::FT_OK);
    calls_ = static_cast<int>(EventHandlingCalls() - before);
    ASSERT_GT(calls_, 0);
  }
  void reopen() {
    driver_ = ftdi::MakeLibftdiDriver();
    ASSERT_EQ(driver_->open(0, &handle_), ftdi::FT_OK);
    ASSERT_EQ(driver_->setBitMode(handle_, isp::kDirectionMask, ftdi::kBitModeSyncBang),
              ftdi::FT_OK);
    ASSERT_EQ(driver_->setBaudRate(handle_, 57600), ftdi::FT_OK);
  }
  void TearDown() override {
    InterruptEventHandling(0);
    if (driver_ != nullptr && handle_ != nullptr) {
      EXPECT_EQ(driver_->close(handle_), ftdi::FT_OK);
    }
    EXPECT_FALSE(TransfersOnTheirWay());
    EXPECT_TRUE(bus_.chip().kernelDriverBound());
  }

  // The write's status; `samples` gets what read hands out after it.
  ftdi::FtStatus writeAndRead(std::vector<std::uint8_t>* samples) {
    const auto count = static_cast<std::uint32_t>(states_.size());
    std::uint32_t moved = 0;
    const ftdi::FtStatus wrote = driver_->write(handle_, states_.data(), count, &moved);
    if (wrote != ftdi::FT_OK) return wrote;
    samples->assign(count, 0);
    if (moved != count || driver_->read(handle_, samples->data(), count, &moved) != ftdi::FT_OK) {
      return ftdi::FT_IO_ERROR;
    }
    return ftdi::FT_OK;
  }

  EmulatedChips bus_;
  std::unique_ptr<ftdi::FtdiDriver> driver_;
  ftdi::FtHandle handle_ = nullptr;
  std::vector<std::uint8_t> states_;
  std::vector<std::uint8_t> clean_;
  int calls_ = 0;  // event handling of one clean write
};

class InterruptedReadBack : public ReadBack, public ::testing::WithParamInterface<bool> {};

// Wherever the signals come and however many in a row, as long as fewer
// than the rounds a cancel is waited for: the same samples, and nothing on
// its way once the write has returned. Without the chip's time a write's
// event handling is a round or two; with it, a round per transfer done and
// the cancel's round last (the positions shift a little from run to run).
TEST_P(InterruptedReadBack, EveryPointOfTheStreamGivesTheSameSamples) {
  ASSERT_NO_FATAL_FAILURE(open(GetParam()));
  for (const int burst : {1, 2, 7, 60}) {
    for (int at = 0; at <= calls_; ++at) {
      InterruptEventHandlingAfter(at, burst);
      std::vector<std::uint8_t> samples;
      ASSERT_EQ(writeAndRead(&samples), ftdi::FT_OK) << "burst " << burst << " at call " << at;
      EXPECT_EQ(samples, clean_) << "burst " << burst << " at call " << at;
      EXPECT_FALSE(TransfersOnTheirWay()) << "burst " << burst << " at call " << at;
      InterruptEventHandling(0);
    }
  }
  // Interruptions right at the cancel's round, until one met it.
  bool met = !GetParam();
  for (int attempt = 0; attempt < 50 && !met; ++attempt) {
    InterruptEventHandlingWhen([this, &met] { return met = CancelsToCollect(bus_.chip()); }, 3);
    std::vector<std::uint8_t> samples;
    ASSERT_EQ(writeAndRead(&samples), ftdi::FT_OK);
    EXPECT_EQ(samples, clean_);
    EXPECT_FALSE(TransfersOnTheirWay());
  }
  EXPECT_TRUE(met) << "no write ended with a cancel";
}

INSTANTIATE_TEST_SUITE_P(Timing, InterruptedReadBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ChipTime" : "NoTime");
                         });

// A storm of interruptions on the cancel's round: the write is whole and
// says so, its surplus reads stay parked in the driver, and the next write
// or the close (or the driver's end) takes them back before it goes on. A
// write whose parked reads do not come back submits nothing and fails; a
// close frees them only with the handle. Every wait for them is 100 rounds.
TEST_F(ReadBack, AStormOnTheCancelParksTheReadsUntilTheyAreBack) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  struct Row {
    const char* caption;
    int storm;
    enum { kWriteAgain, kClose, kEndDriver } then;
    ftdi::FtStatus next;  // kWriteAgain: the write after the storm
  };
  for (const Row& row : {Row{"NextWriteTakesThemBack", 150, Row::kWriteAgain, ftdi::FT_OK},
                         Row{"NextWriteCannotAndFails", 250, Row::kWriteAgain, ftdi::FT_IO_ERROR},
                         Row{"CloseTakesThemBack", 150, Row::kClose, ftdi::FT_OK},
                         Row{"CloseFreesThemWithTheHandle", 1000, Row::kClose, ftdi::FT_OK},
                         Row{"DriverEndTakesThemBack", 150, Row::kEndDriver, ftdi::FT_OK}}) {
    SCOPED_TRACE(row.caption);
    if (handle_ == nullptr) {
      ASSERT_NO_FATAL_FAILURE(reopen());
    }
    // The reads beyond the last sample may come back before the cancel
    // (a late round takes them with the last one): then the storm meets
    // the next write's cancel.
    bool parked = false;
    std::vector<std::uint8_t> samples;
    for (int attempt = 0; attempt < 50 && !parked; ++attempt) {
      InterruptEventHandlingWhen([this] { return CancelsToCollect(bus_.chip()); }, row.storm);
      ASSERT_EQ(writeAndRead(&samples), ftdi::FT_OK);
      EXPECT_EQ(samples, clean_);
      parked = TransfersOnTheirWay();
    }
    ASSERT_TRUE(parked) << "no write ended with a cancel";

    if (row.then == Row::kWriteAgain) {
      const std::size_t outs = bus_.chip().bulkOutSizes().size();
      EXPECT_EQ(writeAndRead(&samples), row.next);
      if (row.next == ftdi::FT_OK) {
        EXPECT_EQ(samples, clean_);
      } else {
        EXPECT_EQ(bus_.chip().bulkOutSizes().size(), outs) << "nothing went out";
        EXPECT_TRUE(TransfersOnTheirWay());
        InterruptEventHandling(0);
        EXPECT_EQ(writeAndRead(&samples), ftdi::FT_OK);
        EXPECT_EQ(samples, clean_);
      }
    } else if (row.then == Row::kClose) {
      EXPECT_EQ(driver_->close(handle_), ftdi::FT_OK);
      handle_ = nullptr;
    } else {
      driver_.reset();
      handle_ = nullptr;
    }
    EXPECT_FALSE(TransfersOnTheirWay());
    EXPECT_TRUE(handle_ != nullptr || bus_.chip().kernelDriverBound());
    InterruptEventHandling(0);
  }
}

// The bar as the command draws it once `pages` pages are read.
std::string PagesRead(int pages) {
  char text[32];
  std::snprintf(text, sizeof text, "%4d/256 Seiten", pages);
  return text;
}

// `torvik read` as main runs it, on the emulated chip through libftdi1,
// with stderr on a terminal so that it draws its bar page by page; in a
// child of its own, since the stop signals' handlers and their note stay
// for the life of a process. `watch` sets up what happens at which point of
// stderr; `checks` looks at the end. The child's checks count as the test's.
void ReadCommandInChild(
    bool chipTime, const std::function<void(WatchedErr&, EmulatedChips&)>& watch,
    const std::function<void(int status, const std::string& err, EmulatedChips& bus,
                             const std::string& file)>& checks) {
  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        EmulatedChips bus;
        bus.chip().keepChipTime(chipTime);
        ::setenv("TORVIK_FTDI", "libftdi", 1);
        test_support::TempFolder files;
        const std::string file = (files.path() / "flash.hex").string();
        WatchedErr watched;
        watch(watched, bus);
        std::ostream err(&watched);
        std::ostringstream out;
        const int status = cli::RunCommandLine({"read", file}, ftdi::DriverChoiceFromEnvironment(),
                                               out, err, true);
        checks(status, watched.text(), bus, file);
        return ::testing::Test::HasFailure() ? 1 : 0;
      },
      std::chrono::minutes(3));
  EXPECT_TRUE(end.setUpFail.empty()) << end.setUpFail;
  EXPECT_FALSE(end.hung);
  EXPECT_EQ(end.signal, 0) << "the child ended by a signal (an ASan report aborts)";
  EXPECT_EQ(end.exitCode, 0) << "the child's checks failed (its output above)";
}

// The stop comes as a signal into the event handling of the third page's
// stream, three interruptions long: at its first round, at its last, and
// (with the chip's time) at the round that collects the cancel of its
// surplus reads, the round the driver once gave up at, leaving them to call
// back into a stack frame that was gone. The stream finishes, the next chip
// call fails, and the command winds down as after any stop.
TEST(StoppedReadBack, EachStopSignalDuringTheStreamEndsTheCommandCleanly) {
  // Event handling of one page, from a clean run stopped after its third.
  auto* shared = static_cast<long*>(
      ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  *shared = 0;
  ReadCommandInChild(
      false,
      [shared](WatchedErr& err, EmulatedChips&) {
        err.when(PagesRead(2), [shared] { *shared = -EventHandlingCalls(); });
        err.when(PagesRead(3), [shared] {
          *shared += EventHandlingCalls();
          std::raise(SIGINT);
        });
      },
      [](int status, const std::string& err, EmulatedChips&, const std::string&) {
        EXPECT_EQ(status, 130) << err;
      });
  const long perPage = *shared;
  ::munmap(shared, sizeof(long));
  ASSERT_GT(perPage, 0);

  struct Row {
    const char* name;
    int signal;
  };
  struct Point {
    const char* name;
    bool chipTime;
    bool atCancel;  // else `at` rounds of the third page's stream first
    long at;
  };
  for (const Row& row : {Row{"SIGINT", SIGINT}, Row{"SIGTERM", SIGTERM}, Row{"SIGHUP", SIGHUP}}) {
    for (const Point& point :
         {Point{"first round", false, false, 0}, Point{"last round", false, false, perPage - 1},
          Point{"first round, chip's time", true, false, 0},
          Point{"cancel's round, chip's time", true, true, 0}}) {
      SCOPED_TRACE(std::string(row.name) + " at the " + point.name);
      ReadCommandInChild(
          point.chipTime,
          [&](WatchedErr& err, EmulatedChips& bus) {
            err.when(PagesRead(2), [&] {
              if (point.atCancel) {
                InterruptEventHandlingWhen([&] { return CancelsToCollect(bus.chip()); }, 3,
                                           row.signal);
              } else {
                InterruptEventHandlingAfter(static_cast<int>(point.at), 3, row.signal);
              }
            });
          },
          [&](int status, const std::string& err, EmulatedChips& bus, const std::string& file) {
            EXPECT_EQ(status, 128 + row.signal) << err;
            EXPECT_NE(err.find("abgebrochen"), std::string::npos) << err;
            // A cancel's round may come a page later, if the third page's
            // surplus reads came back by themselves.
            EXPECT_EQ(err.find(PagesRead(point.atCancel ? 256 : 3)), std::string::npos) << err;
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_FALSE(TransfersOnTheirWay());
            EXPECT_TRUE(bus.chip().kernelDriverBound()) << "ftdi_sio has the chip again";
            EXPECT_TRUE(bus.board().targetRunning()) << "the target is let go";
          });
    }
  }
}

}  // namespace
