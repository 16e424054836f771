// The ATmega32 side: entering programming mode, the echo one byte behind,
// page programming and read-back, erase, fuses, and the clock fuse.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/virtualboard/board_host.h"

namespace vboard::test {
namespace {

class TargetTest : public ::testing::Test {
 protected:
  bool hasViolation(const std::string& part) const {
    for (const auto& v : board.violations()) {
      if (v.find(part) != std::string::npos) return true;
    }
    return false;
  }
  TempFolder folder;
  VirtualBoard board{folder.path()};
  BoardHost host{board};
};

TEST_F(TargetTest, ProgrammingEnableEchoes0x53DuringTheThirdByteAfterResetAnd20Ms) {
  host.resetPulse(20);
  const auto echo = host.instruction(0xAC, 0x53, 0x00, 0x00);
  EXPECT_EQ(echo[1], 0xAC);  // each byte comes back while the next goes in
  EXPECT_EQ(echo[2], 0x53);
  EXPECT_EQ(echo[3], 0x00);
  ASSERT_EQ(board.instructions().size(), 1u);
  EXPECT_EQ(board.instructions()[0].bytes, (std::array<std::uint8_t, 4>{0xAC, 0x53, 0x00, 0x00}));
  EXPECT_TRUE(board.violations().empty());
}

TEST_F(TargetTest, ProgrammingEnableTooSoonAfterResetIsNotAnswered) {
  host.resetPulse(19.9);
  EXPECT_NE(host.instruction(0xAC, 0x53, 0x00, 0x00)[2], 0x53);
  EXPECT_TRUE(hasViolation("after RESET fell"));
  // Out of step until the next reset pulse, however long the host waits.
  host.clock.advanceMs(100);
  EXPECT_NE(host.instruction(0xAC, 0x53, 0x00, 0x00)[2], 0x53);
  EXPECT_TRUE(host.enterProgramming());
}

TEST_F(TargetTest, WithoutAResetThatFellWithSckLowTheTargetStaysDeaf) {
  // RESET falls while SCK is high: the interface does not start.
  host.drive(kSck | kMosi);
  host.drive(kMosi);
  host.clock.advanceMs(50);
  EXPECT_EQ(host.instruction(0xAC, 0x53, 0x00, 0x00)[2], 0xFF);  // MISO undriven
  EXPECT_TRUE(board.instructions().empty());
  // The positive pulse with SCK low puts it right.
  EXPECT_TRUE(host.enterProgramming());
}

TEST_F(TargetTest, AHostOneBitOutOfStepGetsNoEchoAndNoProgrammingMode) {
  host.resetPulse();
  host.transfer(ftdi::kBitModeAsyncBang, 9600, {0x00, kSck, 0x00});  // one stray clock
  EXPECT_NE(host.instruction(0xAC, 0x53, 0x00, 0x00)[2], 0x53);
  // Fuse writes are not obeyed outside programming mode.
  host.instruction(0xAC, 0xA0, 0xBF, 0xBF);
  host.clock.advanceMs(10);
  EXPECT_EQ(board.fuseLow(), 0xE1);
  EXPECT_FALSE(board.violations().empty());
}

TEST_F(TargetTest, APageProgrammedAsTheUploadQueuesItReadsBack) {
  ASSERT_TRUE(host.enterProgramming());
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(10);
  std::array<std::uint8_t, 128> page{};
  for (int i = 0; i < 128; ++i) page[i] = static_cast<std::uint8_t>(i * 7 + 3);
  host.writePage(5, page);
  host.clock.advanceMs(20);

  for (int i = 0; i < 128; ++i) ASSERT_EQ(board.flash()[5 * 128 + i], page[i]) << i;
  EXPECT_EQ(board.flash()[5 * 128 - 1], 0xFF);
  EXPECT_EQ(board.flash()[6 * 128], 0xFF);
  for (int address : {5 * 128, 5 * 128 + 1, 5 * 128 + 64, 5 * 128 + 127}) {
    EXPECT_EQ(host.readFlashByte(address), page[address - 5 * 128]) << address;
  }
  EXPECT_EQ(host.readFlashByte(4 * 128 + 3), 0xFF);
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
  // 1 enable + 1 erase + 129 page instructions + 5 reads
  EXPECT_EQ(board.instructions().size(), 136u);
}

TEST_F(TargetTest, APageWordTakesItsLowByteOnlyWhenLoadedBeforeItsHighByte) {
  ASSERT_TRUE(host.enterProgramming());
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(10);
  host.instruction(0x48, 0x00, 0x00, 0x12);  // word 0: high byte first
  host.instruction(0x40, 0x00, 0x00, 0x34);  // this low byte never reaches the page
  host.instruction(0x40, 0x00, 0x01, 0x56);  // word 1 in the datasheet's order
  host.instruction(0x48, 0x00, 0x01, 0x78);
  host.instruction(0x4C, 0x00, 0x00, 0x00);
  host.clock.advanceMs(20);
  EXPECT_EQ(board.flash()[0], 0xFF);
  EXPECT_EQ(board.flash()[1], 0x12);
  EXPECT_EQ(board.flash()[2], 0x56);
  EXPECT_EQ(board.flash()[3], 0x78);
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
}

TEST_F(TargetTest, PageWritesOnlyClearBitsAndChipEraseSetsThem) {
  ASSERT_TRUE(host.enterProgramming());
  std::array<std::uint8_t, 128> first;
  first.fill(0x0F);
  first[0] = 0x3C;
  host.writePage(250, first);
  host.clock.advanceMs(20);
  std::array<std::uint8_t, 128> second;
  second.fill(0xF5);
  host.writePage(250, second);
  host.clock.advanceMs(20);
  EXPECT_EQ(board.flash()[250 * 128], 0x34);
  EXPECT_EQ(board.flash()[250 * 128 + 1], 0x05);
  EXPECT_EQ(board.flash()[250 * 128 + 127], 0x05);

  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(10);
  EXPECT_EQ(board.flash()[250 * 128], 0xFF);
  EXPECT_EQ(board.flash()[250 * 128 + 127], 0xFF);
  EXPECT_TRUE(board.violations().empty());
}

TEST_F(TargetTest, FusesWriteAndReadBackAndSignatureAndLockRead) {
  ASSERT_TRUE(host.enterProgramming());
  EXPECT_EQ(host.instruction(0x30, 0x00, 0x00, 0x00)[3], 0x1E);
  EXPECT_EQ(host.instruction(0x30, 0x00, 0x01, 0x00)[3], 0x95);
  EXPECT_EQ(host.instruction(0x30, 0x00, 0x02, 0x00)[3], 0x02);
  EXPECT_EQ(host.instruction(0x50, 0x00, 0x00, 0x00)[3], 0xE1);
  EXPECT_EQ(host.instruction(0x58, 0x08, 0x00, 0x00)[3], 0x99);
  EXPECT_EQ(host.instruction(0x58, 0x00, 0x00, 0x00)[3], 0xFF);

  // As the fuse command sends them: the value in the third and fourth byte.
  EXPECT_EQ(host.instruction(0xAC, 0xA8, 0xDA, 0xDA)[2], 0xA8);
  host.clock.advanceMs(30);
  host.instruction(0xAC, 0xA0, 0xBF, 0xBF);
  host.clock.advanceMs(10);
  EXPECT_EQ(board.fuseHigh(), 0xDA);
  EXPECT_EQ(board.fuseLow(), 0xBF);
  EXPECT_EQ(host.instruction(0x50, 0x00, 0x00, 0x00)[3], 0xBF);
  EXPECT_EQ(host.instruction(0x58, 0x08, 0x00, 0x00)[3], 0xDA);

  // The value is taken from the fourth byte; SPIEN (high bit 5) cannot be
  // unprogrammed through the interface it enables.
  host.instruction(0xAC, 0xA8, 0x00, 0xFF);
  host.clock.advanceMs(10);
  EXPECT_EQ(board.fuseHigh(), 0xDF);
  EXPECT_TRUE(board.violations().empty());
}

TEST(TargetClockFuse, AClockSourceTheBoardLacksMakesTheTargetDeaf) {
  struct Case {
    std::uint8_t low;
    bool answers;
  };
  for (const Case c : {Case{0xE1, true}, Case{0xE2, true}, Case{0xE3, true}, Case{0xA4, true},
                       Case{0xBF, true}, Case{0xEA, true}, Case{0xE0, false}, Case{0xE5, false},
                       Case{0xE8, false}, Case{0xE9, false}}) {
    SCOPED_TRACE(testing::Message() << "low fuse 0x" << std::hex << int(c.low));
    TempFolder folder;
    std::ofstream(folder.path() / "fuses.txt")
        << "low=0x" << std::hex << int(c.low) << "\nhigh=0x99\n";
    VirtualBoard board(folder.path());
    ASSERT_EQ(board.fuseLow(), c.low);
    BoardHost host(board);
    EXPECT_EQ(host.enterProgramming(), c.answers);
  }
}

TEST_F(TargetTest, AWrongClockFuseTakesEffectAtTheNextReset) {
  ASSERT_TRUE(host.enterProgramming());
  host.instruction(0xAC, 0xA0, 0xE0, 0xE0);  // external clock: there is none
  host.clock.advanceMs(10);
  EXPECT_EQ(host.instruction(0x50, 0x00, 0x00, 0x00)[3], 0xE0);  // still on the old clock
  host.drive(kReset);
  host.release();
  EXPECT_FALSE(host.enterProgramming());
  EXPECT_EQ(board.fuseLow(), 0xE0);
}

}  // namespace
}  // namespace vboard::test
