// The FT232R side of the board: synchronous read-back, the direction mask
// and pull-ups, the read FIFO, the normal mode and the D2XX handle rules.
#include <gtest/gtest.h>

#include "tests/virtualboard/board_host.h"

namespace vboard::test {
namespace {

class ChipTest : public ::testing::Test {
 protected:
  TempFolder folder;
  VirtualBoard board{folder.path()};
  BoardHost host{board};
  ftdi::FtdiDriver& d = board.driver();
};

TEST_F(ChipTest, SynchronousReadBackIsOneByteBehindAsInFtdisExample) {
  // Pins at 0xFF, write 55 then AA, read FF then 55.
  ftdi::FtHandle h = nullptr;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  ASSERT_EQ(d.setBitMode(h, 0xFF, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  EXPECT_EQ(board.pinState(), 0xFF);
  const std::uint8_t out[] = {0x55, 0xAA};
  std::uint32_t written = 0;
  ASSERT_EQ(d.write(h, out, 2, &written), ftdi::FT_OK);
  EXPECT_EQ(written, 2u);
  std::uint8_t in[4] = {};
  std::uint32_t got = 0;
  ASSERT_EQ(d.read(h, in, 4, &got), ftdi::FT_OK);
  ASSERT_EQ(got, 2u);  // up to n: only what was sampled
  EXPECT_EQ(in[0], 0xFF);
  EXPECT_EQ(in[1], 0x55);
  EXPECT_EQ(board.pinState(), 0xAA);
  ASSERT_EQ(d.read(h, in, 4, &got), ftdi::FT_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(d.close(h), ftdi::FT_OK);
}

TEST_F(ChipTest, OutputsFollowTheMaskAndUndrivenInputsReadOne) {
  struct Case {
    std::uint8_t mask;
    std::uint8_t written;
    std::uint8_t pins;
  };
  // Silent target, so that only the chip and the pull-ups decide.
  TempFolder quiet;
  VirtualBoard silent(quiet.path(), BoardFaults{.silentTarget = true});
  ftdi::FtdiDriver& sd = silent.driver();
  for (const Case c : {Case{0xC8, 0x00, 0x37}, Case{0xC8, 0xFF, 0xFF}, Case{0xC8, 0x48, 0x7F},
                       Case{0x00, 0x00, 0xFF}, Case{0xFF, 0x5A, 0x5A}}) {
    SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " byte " << int(c.written));
    ftdi::FtHandle h = nullptr;
    ASSERT_EQ(sd.open(0, &h), ftdi::FT_OK);
    ASSERT_EQ(sd.setBitMode(h, c.mask, ftdi::kBitModeSyncBang), ftdi::FT_OK);
    const std::uint8_t out[] = {c.written, c.written};
    std::uint32_t n = 0;
    ASSERT_EQ(sd.write(h, out, 2, &n), ftdi::FT_OK);
    std::uint8_t in[2] = {};
    ASSERT_EQ(sd.read(h, in, 2, &n), ftdi::FT_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(in[1], c.pins);  // the sample before the second byte shows the first
    EXPECT_EQ(silent.pinState(), c.pins);
    ASSERT_EQ(sd.close(h), ftdi::FT_OK);
  }
}

TEST_F(ChipTest, TargetDrivesMisoOnlyWhileHeldInResetAndPullUpOtherwise) {
  // RESET low with SCK low: the target's interface drives MISO (its shift
  // register starts at 0); RESET high releases it to the pull-up.
  host.drive(0x00);
  EXPECT_TRUE(board.targetInReset());
  EXPECT_EQ(board.pinState() & kMiso, 0);
  host.drive(kReset);
  EXPECT_FALSE(board.targetInReset());
  EXPECT_EQ(board.pinState() & kMiso, kMiso);
}

TEST_F(ChipTest, AsynchronousModeKeepsNoSamples) {
  ftdi::FtHandle h = nullptr;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  ASSERT_EQ(d.setBitMode(h, 0xC8, ftdi::kBitModeAsyncBang), ftdi::FT_OK);
  const std::uint8_t out[] = {0x80, 0xC0, 0x80};
  std::uint32_t n = 0;
  ASSERT_EQ(d.write(h, out, 3, &n), ftdi::FT_OK);
  EXPECT_EQ(n, 3u);
  std::uint8_t in[3] = {};
  EXPECT_EQ(d.read(h, in, 3, &n), ftdi::FT_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(d.close(h), ftdi::FT_OK);

  ASSERT_EQ(board.pinWrites().size(), 3u);
  EXPECT_EQ(board.pinWrites()[1].value, 0xC0);
  EXPECT_EQ(board.pinWrites()[1].mode, ftdi::kBitModeAsyncBang);
  EXPECT_EQ(board.pinWrites()[1].rate, 9600u);  // the chip's power-up rate
}

TEST_F(ChipTest, FullReadFifoStopsASynchronousWriteWithoutLosingSamples) {
  ftdi::FtHandle h = nullptr;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  ASSERT_EQ(d.setBitMode(h, 0xC8, ftdi::kBitModeSyncBang), ftdi::FT_OK);
  std::vector<std::uint8_t> out(300, 0xC8);
  std::uint32_t n = 0;
  ASSERT_EQ(d.write(h, out.data(), 300, &n), ftdi::FT_OK);
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(board.pinWrites().size(), 256u);
  EXPECT_EQ(board.calls().back().name, "write");
  EXPECT_EQ(board.calls().back().a, 300u);
  EXPECT_EQ(board.calls().back().transferred, 256u);
  EXPECT_FALSE(board.violations().empty());
  std::vector<std::uint8_t> in(300);
  ASSERT_EQ(d.read(h, in.data(), 300, &n), ftdi::FT_OK);
  EXPECT_EQ(n, 256u);
  // Room again: the rest goes out.
  ASSERT_EQ(d.write(h, out.data(), 44, &n), ftdi::FT_OK);
  EXPECT_EQ(n, 44u);
  EXPECT_EQ(d.close(h), ftdi::FT_OK);
}

TEST_F(ChipTest, NormalModeReleasesThePinsAndTheTargetRuns) {
  host.drive(0x00);  // everything low, RESET included
  EXPECT_EQ(board.bitMode(), ftdi::kBitModeAsyncBang);
  EXPECT_TRUE(board.targetInReset());
  host.release();
  EXPECT_EQ(board.bitMode(), ftdi::kBitModeReset);
  EXPECT_EQ(board.pinState(), 0xFF);
  EXPECT_FALSE(board.targetInReset());

  // Bytes written in the normal mode leave on TXD, not on the pins.
  ftdi::FtHandle h = nullptr;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  const std::uint8_t out[] = {0x00};
  std::uint32_t n = 0;
  board.clearRecords();
  EXPECT_EQ(d.write(h, out, 1, &n), ftdi::FT_OK);
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(board.pinWrites().empty());
  EXPECT_FALSE(board.targetInReset());
  EXPECT_EQ(d.close(h), ftdi::FT_OK);
}

TEST_F(ChipTest, HandlesFollowTheD2xxRules) {
  std::uint8_t byte = 0;
  std::uint32_t n = 99;
  // Nothing open: every call fails cleanly.
  EXPECT_EQ(d.close(nullptr), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.setBitMode(nullptr, 0xC8, 1), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.setBaudRate(nullptr, 9600), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.write(nullptr, &byte, 1, &n), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(d.read(nullptr, &byte, 1, &n), ftdi::FT_INVALID_HANDLE);

  ftdi::FtHandle other = nullptr;
  EXPECT_EQ(d.open(1, &other), ftdi::FT_DEVICE_NOT_FOUND);  // one chip on the board
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(d.open(0, nullptr), ftdi::FT_INVALID_PARAMETER);

  ftdi::FtHandle h = nullptr;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(d.open(0, &other), ftdi::FT_DEVICE_NOT_OPENED);  // a second open fails
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(d.setBaudRate(h, 0), ftdi::FT_INVALID_BAUD_RATE);
  EXPECT_EQ(d.setBaudRate(h, 3000001), ftdi::FT_INVALID_BAUD_RATE);
  EXPECT_EQ(d.setBitMode(h, 0xC8, 2), ftdi::FT_INVALID_PARAMETER);
  EXPECT_EQ(d.write(h, nullptr, 1, &n), ftdi::FT_INVALID_PARAMETER);
  EXPECT_EQ(d.close(h), ftdi::FT_OK);

  // A handle kept past its close does not reach the next session.
  ftdi::FtHandle again = nullptr;
  ASSERT_EQ(d.open(0, &again), ftdi::FT_OK);
  EXPECT_EQ(d.setBitMode(h, 0xC8, 1), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.close(h), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(board.bitMode(), ftdi::kBitModeReset);
  EXPECT_EQ(d.close(again), ftdi::FT_OK);

  // Every call was recorded with its status.
  ASSERT_FALSE(board.calls().empty());
  EXPECT_EQ(board.calls().front().name, "close");
  EXPECT_EQ(board.calls().front().status, ftdi::FT_INVALID_HANDLE);
}

}  // namespace
}  // namespace vboard::test
