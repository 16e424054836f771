// The device's time limits, judged on a clock the test steps: no client
// keeps the board from others by saying nothing, yet a program that holds
// the chip may stay silent as long as it likes. The server is the one the
// device process runs; only its clock is the test's, so every limit is
// passed by a step and no test waits for one to run out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "tests/device/socket_clients.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/served_board.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/device/driver_server.h"

namespace {

using namespace std::chrono_literals;
using device_test::AnotherProgramsCommandRuns;
using device_test::RawClient;
using device_test::StillServedAfterALookAtTheClock;
using ftdi::remote::Op;
using vboard::device::DriverServer;

constexpr auto kLimit = DriverServer::kRequestTimeMs;
// Only for a server that fails to do what it should.
constexpr auto kGenerous = 60s;

class SteppedClock {
 public:
  DriverServer::Clock::time_point now() const {
    return DriverServer::Clock::time_point(std::chrono::hours(1)) +
           std::chrono::milliseconds(elapsedMs_.load());
  }
  void step(std::chrono::milliseconds by) { elapsedMs_ += by.count(); }
  DriverServer::Now reader() {
    return [this] { return now(); };
  }

 private:
  std::atomic<std::int64_t> elapsedMs_{0};
};

class TimeLimits : public ::testing::Test {
 protected:
  std::filesystem::path socket() const { return runtime_.path() / "torvik" / "board.sock"; }
  test_support::TempFolder runtime_;
  test_support::TempFolder nvm_;
  SteppedClock clock_;
  test_support::ServedBoard device_{socket(), nvm_.path(), {}, clock_.reader()};
};

TEST_F(TimeLimits, AClientThatHoldsNoChipIsHungUpOnOnceItsTwoSecondsHavePassed) {
  ASSERT_TRUE(device_.listening()) << device_.error();
  std::vector<std::uint8_t> halfWrite = RawClient::Request(Op::kWrite, 0, 0, 1000);
  halfWrite.resize(halfWrite.size() + 100, 0x08);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> sent;  // after `before` of silence
    std::chrono::milliseconds before;
    bool answered;  // what it sent is answered; its two seconds count from there
  };
  const Case cases[] = {
      {"silent from the start", {}, 0ms, false},
      {"five bytes of a header", {0x01, 0x00, 0x00, 0x00, 0x00}, 1500ms, false},
      {"a write with 100 of its 1000 bytes", halfWrite, 1500ms, false},
      // A read without an open is refused, and the client holds no chip.
      {"silent after a refused request", RawClient::Request(Op::kRead, 16, 0, 0), 1500ms, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient stalled(socket());
    ASSERT_TRUE(stalled.connected());
    ASSERT_TRUE(StillServedAfterALookAtTheClock(socket())) << "taken as the client";
    std::chrono::milliseconds silent = 0ms;  // since connecting or the last answer
    if (!c.sent.empty()) {
      clock_.step(c.before);
      silent += c.before;
      ASSERT_TRUE(stalled.send(c.sent));
    }
    if (c.answered) {
      EXPECT_EQ(stalled.answer(), ftdi::FT_DEVICE_NOT_OPENED);
      silent = 0ms;
    }
    // The server reads the clock for an answer's time after sending it, so
    // the clock moves on only once that turn is over.
    ASSERT_TRUE(StillServedAfterALookAtTheClock(socket()));
    clock_.step(kLimit - silent - 1ms);
    EXPECT_TRUE(StillServedAfterALookAtTheClock(socket())) << "hung up on before its time";
    clock_.step(1ms);
    EXPECT_TRUE(stalled.hungUpWithin(kGenerous)) << "still connected after its time";
    EXPECT_TRUE(AnotherProgramsCommandRuns(socket()));
  }
}

TEST_F(TimeLimits, AClientThatHoldsTheChipMayStaySilentAsLongAsItLikes) {
  ASSERT_TRUE(device_.listening()) << device_.error();
  for (const bool betweenTransfers : {false, true}) {
    SCOPED_TRACE(betweenTransfers ? "between two transfers" : "with the chip open");
    test_support::RecordedNotes notes;
    ftdi::remote::RemoteFtdiDriver holder(notes, socket());
    ftdi::FtHandle handle = nullptr;
    ASSERT_EQ(holder.open(0, &handle), ftdi::FT_OK);
    if (betweenTransfers) {
      // A command that keeps the chip from one transfer to the next.
      holder.beginHold();
      ASSERT_EQ(holder.close(handle), ftdi::FT_OK);
    }
    ASSERT_TRUE(StillServedAfterALookAtTheClock(socket()));  // done with the answer
    clock_.step(24h);  // a command whose error box stays up overnight
    EXPECT_TRUE(StillServedAfterALookAtTheClock(socket()));
    if (betweenTransfers) {
      ASSERT_EQ(holder.open(0, &handle), ftdi::FT_OK);
    }
    EXPECT_EQ(holder.setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang), ftdi::FT_OK);
    ftdi::remote::RemoteFtdiDriver other(notes, socket());
    ftdi::FtHandle otherHandle = nullptr;
    EXPECT_EQ(other.open(0, &otherHandle), ftdi::FT_DEVICE_NOT_OPENED) << "the chip is still held";
    EXPECT_EQ(holder.setBitMode(handle, 0x00, ftdi::kBitModeReset), ftdi::FT_OK);
    holder.endHold();
    EXPECT_EQ(holder.close(handle), ftdi::FT_OK);
  }
}

// Holding the chip excuses silence between requests, not a request that
// stops halfway: the device hangs up two seconds after its first byte and
// lets the target go, so the next program's command runs.
TEST_F(TimeLimits, ARequestThatStopsHalfwayIsCutOffTwoSecondsAfterItsFirstByteEvenFromAHolder) {
  ASSERT_TRUE(device_.listening()) << device_.error();
  RawClient holder(socket());
  ASSERT_TRUE(holder.connected());
  ASSERT_TRUE(holder.send(RawClient::Request(Op::kOpen, 0, 0, 0)));
  ASSERT_EQ(holder.answer(), ftdi::FT_OK);
  ASSERT_TRUE(StillServedAfterALookAtTheClock(socket()));  // done with the answer
  clock_.step(1h);
  ASSERT_TRUE(StillServedAfterALookAtTheClock(socket())) << "a silent holder stays";

  std::vector<std::uint8_t> halfWrite = RawClient::Request(Op::kWrite, 0, 0, 1000);
  halfWrite.resize(halfWrite.size() + 100, 0x08);
  ASSERT_TRUE(holder.send(halfWrite));
  // Its first byte has been taken once the server has turned after it.
  ASSERT_TRUE(StillServedAfterALookAtTheClock(socket()));
  clock_.step(kLimit - 1ms);
  EXPECT_TRUE(StillServedAfterALookAtTheClock(socket())) << "hung up on before its time";
  clock_.step(1ms);
  EXPECT_TRUE(holder.hungUpWithin(kGenerous)) << "still connected after its time";
  EXPECT_TRUE(AnotherProgramsCommandRuns(socket()));
}

// A connection that comes while another program holds the chip may ask
// where the serial port is; one that asks nothing is dropped after its two
// seconds, as any client that says nothing, and the holder keeps the chip.
TEST_F(TimeLimits, AConnectionThatNeverAsksWhileTheChipIsHeldIsDroppedAfterItsTime) {
  ASSERT_TRUE(device_.listening()) << device_.error();
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver holder(notes, socket());
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(holder.open(0, &handle), ftdi::FT_OK);
  RawClient silent(socket());
  RawClient late(socket());  // asks at the last moment of its time
  ASSERT_TRUE(silent.connected() && late.connected());
  ASSERT_TRUE(StillServedAfterALookAtTheClock(socket())) << "taken in";
  clock_.step(kLimit - 1ms);
  ASSERT_TRUE(StillServedAfterALookAtTheClock(socket()));
  ASSERT_TRUE(late.send(RawClient::Request(Op::kSerialPortPath, 0, 0, 0)));
  // This board has no serial port, which is an answer too.
  EXPECT_EQ(late.answer(), ftdi::FT_OTHER_ERROR) << "dropped before its time";
  clock_.step(1ms);
  EXPECT_TRUE(silent.hungUpWithin(kGenerous)) << "still connected after its time";
  EXPECT_EQ(holder.setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  EXPECT_EQ(holder.close(handle), ftdi::FT_OK);
}

}  // namespace
