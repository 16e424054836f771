// A missing board, a target that never answers, a board unplugged after some
// transfers, the run state the device process follows, and the faults the
// upload's checks must catch: another chip's signature, a stuck flash bit and
// a link paced too fast for the target's clock.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/virtualboard/board_host.h"

namespace vboard::test {
namespace {

TEST(Faults, NoBoardFailsEveryCallAndNeverRuns) {
  TempFolder folder;
  VirtualBoard board(folder.path(), BoardFaults{.noBoard = true});
  EXPECT_FALSE(board.targetRunning());
  ftdi::FtdiDriver& d = board.driver();
  ftdi::FtHandle h = reinterpret_cast<ftdi::FtHandle>(0x1);
  EXPECT_EQ(d.open(0, &h), ftdi::FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  std::uint8_t byte = 0x80;
  std::uint32_t n = 7;
  // The link goes on with the handle it has: none.
  EXPECT_EQ(d.setBitMode(h, 0xC8, ftdi::kBitModeAsyncBang), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.setBaudRate(h, 9600), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.write(h, &byte, 1, &n), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(d.read(h, &byte, 1, &n), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.close(h), ftdi::FT_INVALID_HANDLE);
  EXPECT_TRUE(board.pinWrites().empty());
  ASSERT_EQ(board.calls().size(), 6u);
  EXPECT_EQ(board.calls()[0].name, "open");
  EXPECT_EQ(board.calls()[0].status, ftdi::FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(board.calls()[1].name, "setBitMode");
  EXPECT_EQ(board.calls()[1].a, 0xC8u);
  EXPECT_EQ(board.calls()[1].b, 1u);
}

TEST(Faults, ASilentTargetNeverEchoesButTheChipStillWorks) {
  TempFolder folder;
  VirtualBoard board(folder.path(), BoardFaults{.silentTarget = true});
  BoardHost host(board);
  host.resetPulse();
  EXPECT_EQ(host.instruction(0xAC, 0x53, 0x00, 0x00),
            (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(board.pinWrites().size(), 3u + 4u * 25u);
  for (const auto& call : board.calls()) EXPECT_EQ(call.status, ftdi::FT_OK) << call.name;
}

TEST(Faults, UnpluggedAfterTwoTransfersTheThirdFindsNoDevice) {
  TempFolder folder;
  VirtualBoard board(folder.path(), BoardFaults{.unplugAfterTransfers = 2});
  std::vector<bool> runs;
  board.setRunListener([&](bool running) { runs.push_back(running); });
  BoardHost host(board);
  host.drive(0x80);
  host.drive(0x88);
  EXPECT_FALSE(board.targetRunning());
  EXPECT_EQ(runs, (std::vector<bool>{false}));  // bit-bang stopped it; unplugged it stays stopped

  board.clearRecords();
  ftdi::FtdiDriver& d = board.driver();
  ftdi::FtHandle h = nullptr;
  EXPECT_EQ(d.open(0, &h), ftdi::FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(d.setBitMode(h, 0xC8, ftdi::kBitModeReset), ftdi::FT_INVALID_HANDLE);
  EXPECT_EQ(d.close(h), ftdi::FT_INVALID_HANDLE);
  EXPECT_FALSE(board.targetRunning());
  EXPECT_EQ(board.bitMode(), ftdi::kBitModeAsyncBang);  // nothing reached the chip
  EXPECT_EQ(board.calls().size(), 3u);
}

TEST(Faults, UnpluggedWhileRunningStopsTheTarget) {
  TempFolder folder;
  VirtualBoard board(folder.path(), BoardFaults{.unplugAfterTransfers = 1});
  std::vector<bool> runs;
  board.setRunListener([&](bool running) { runs.push_back(running); });
  ftdi::FtdiDriver& d = board.driver();
  ftdi::FtHandle h = nullptr;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  EXPECT_TRUE(board.targetRunning());
  ASSERT_EQ(d.close(h), ftdi::FT_OK);
  EXPECT_FALSE(board.targetRunning());
  EXPECT_EQ(runs, (std::vector<bool>{false}));
}

TEST(RunState, RunsInTheNormalModeOnlyAndTellsEveryChange) {
  TempFolder folder;
  VirtualBoard board(folder.path());
  EXPECT_TRUE(board.targetRunning());  // power-up: mode 0, RESET pulled up
  std::vector<bool> runs;
  board.setRunListener([&](bool running) { runs.push_back(running); });
  BoardHost host(board);

  host.drive(0xC8);  // bit-bang, even with RESET high, holds it
  EXPECT_FALSE(board.targetRunning());
  host.drive(0x80);  // no change: no call
  host.release();
  EXPECT_TRUE(board.targetRunning());
  EXPECT_FALSE(board.targetInReset());
  host.exchange(0x00);  // synchronous mode holds it too
  host.release();
  EXPECT_EQ(runs, (std::vector<bool>{false, true, false, true}));
}

TEST(Faults, AnotherChipAnswersItsOwnSignature) {
  TempFolder folder;
  VirtualBoard board(folder.path(), BoardFaults{.signature = {0x1E, 0x94, 0x03}});
  BoardHost host(board);
  ASSERT_TRUE(host.enterProgramming());
  EXPECT_EQ(host.instruction(0x30, 0x00, 0x00, 0x00)[3], 0x1E);
  EXPECT_EQ(host.instruction(0x30, 0x00, 0x01, 0x00)[3], 0x94);
  EXPECT_EQ(host.instruction(0x30, 0x00, 0x02, 0x00)[3], 0x03);
  EXPECT_TRUE(board.violations().empty());
}

TEST(Faults, AStuckBitStaysLowInEveryPageWriteAndReadsBackSo) {
  TempFolder folder;
  VirtualBoard board(folder.path(),
                     BoardFaults{.stuckLowAddress = 3 * 128 + 5, .stuckLowMask = 0x10});
  BoardHost host(board);
  ASSERT_TRUE(host.enterProgramming());
  std::array<std::uint8_t, 128> page;
  page.fill(0xF3);
  host.writePage(2, page);  // another page: untouched by the fault
  host.clock.advanceMs(20);
  host.writePage(3, page);
  host.clock.advanceMs(20);
  EXPECT_EQ(board.flash()[2 * 128 + 5], 0xF3);
  EXPECT_EQ(board.flash()[3 * 128 + 4], 0xF3);
  EXPECT_EQ(board.flash()[3 * 128 + 5], 0xE3);
  EXPECT_EQ(host.readFlashByte(3 * 128 + 5), 0xE3);
  EXPECT_TRUE(board.violations().empty());
}

// At the FT232R's stated 16 pin bytes per second per unit of rate, the page
// rate gives SCK phases of 1.6 us: too short for the factory 1 MHz clock, fine
// for 8 MHz. The target ignores the too-fast instructions instead of taking
// garbled ones.
TEST(Faults, APageSentTooFastForTheClockIsIgnored) {
  struct Case {
    std::uint8_t lowFuse;
    int pace;
    bool written;
  };
  for (const Case c : {Case{0xE1, 4, true}, Case{0xE1, 16, false}, Case{0xA4, 16, true}}) {
    SCOPED_TRACE(testing::Message() << "fuse " << int(c.lowFuse) << " pace " << c.pace);
    TempFolder folder;
    {
      std::ofstream fuses(folder.path() / "fuses.txt");
      fuses << "low=" << int(c.lowFuse) << "\nhigh=153\n";
    }
    VirtualBoard board(folder.path(), BoardFaults{.pinBytesPerRateUnit = c.pace});
    BoardHost host(board);
    ASSERT_TRUE(host.enterProgramming());  // at 9600 even 16x is slow enough
    std::array<std::uint8_t, 128> page;
    page.fill(0x5A);
    host.writePage(7, page);
    host.clock.advanceMs(20);
    EXPECT_EQ(board.flash()[7 * 128 + 9] == 0x5A, c.written);
    EXPECT_EQ(board.violations().empty(), c.written);
  }
}

}  // namespace
}  // namespace vboard::test
