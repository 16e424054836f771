// Timing judged on the virtual clock: busy windows after writes and erase,
// SCK phases against the target's clock, and the blocking debt that makes a
// write count as if the host had waited for it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/virtualboard/board_host.h"

namespace vboard::test {
namespace {

int CountContaining(const std::vector<std::string>& texts, const std::string& part) {
  int n = 0;
  for (const auto& t : texts) n += t.find(part) != std::string::npos ? 1 : 0;
  return n;
}

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.enterProgramming()); }
  TempFolder folder;
  VirtualBoard board{folder.path()};
  BoardHost host{board};
};

TEST_F(TimingTest, InstructionsDuringAChipEraseAreIgnoredAndRecorded) {
  std::array<std::uint8_t, 128> zeros{};
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(8);  // tWD_ERASE is 9 ms; the page load starts inside it
  host.writePage(0, zeros);
  ASSERT_GE(board.instructions().size(), 3u);
  const Instruction& firstLoad = board.instructions()[2];
  EXPECT_EQ(firstLoad.bytes[0], 0x40);
  EXPECT_TRUE(firstLoad.ignoredBusy);
  EXPECT_GE(CountContaining(board.violations(), "Chip Erase"), 1);
  // Word 0 was never loaded, so it stays erased; later words made it.
  EXPECT_EQ(board.flash()[0], 0xFF);
  EXPECT_EQ(board.flash()[127], 0x00);
}

TEST_F(TimingTest, PagesBackToBackWithoutTheWaitLoseTheNextPagesFirstWords) {
  std::array<std::uint8_t, 128> zeros{};
  host.writePage(1, zeros);
  host.writePage(2, zeros);  // no DELAY: starts right after Write Program Memory Page
  int ignored = 0;
  for (const auto& i : board.instructions()) ignored += i.ignoredBusy ? 1 : 0;
  EXPECT_GT(ignored, 0);
  EXPECT_GE(CountContaining(board.violations(), "Write Program Memory Page"), 1);
  EXPECT_EQ(board.flash()[2 * 128], 0xFF);

  // With the upload's 20 ms after each page nothing is lost.
  board.clearRecords();
  host.clock.advanceMs(20);
  host.writePage(3, zeros);
  host.clock.advanceMs(20);
  host.writePage(4, zeros);
  EXPECT_TRUE(board.violations().empty());
  EXPECT_EQ(board.flash()[4 * 128], 0x00);
}

TEST_F(TimingTest, AFuseWriteRightAfterAnotherIsIgnored) {
  host.instruction(0xAC, 0xA8, 0xDF, 0xDF);
  host.instruction(0xAC, 0xA0, 0xA4, 0xA4);  // at once: still busy
  EXPECT_EQ(board.fuseHigh(), 0xDF);
  EXPECT_EQ(board.fuseLow(), 0xE1);
  EXPECT_TRUE(board.instructions().back().ignoredBusy);
  EXPECT_EQ(CountContaining(board.violations(), "Write Fuse High bits"), 1);
}

// One byte with SCK held `low` pin bytes low and `high` pin bytes high per
// bit, at `rate`; the answer is MISO as the last high pin byte left it.
std::uint8_t ShapedExchange(BoardHost& host, std::uint8_t value, std::uint32_t rate, int low,
                            int high) {
  std::vector<std::uint8_t> stream{0x00};
  for (int bit = 7; bit >= 0; --bit) {
    const std::uint8_t data = (value >> bit) & 1 ? kMosi : 0;
    stream.insert(stream.end(), static_cast<std::size_t>(low), data);
    stream.insert(stream.end(), static_cast<std::size_t>(high), data | kSck);
  }
  stream.push_back(0x00);
  const std::vector<std::uint8_t> back = host.transfer(ftdi::kBitModeSyncBang, rate, stream);
  std::uint8_t answer = 0;
  for (int i = 0; i < 8; ++i) {
    const std::size_t at = 1 + static_cast<std::size_t>((i + 1) * (low + high));
    answer =
        static_cast<std::uint8_t>(answer << 1 | (at < back.size() && (back[at] & kMiso) ? 1 : 0));
  }
  return answer;
}

// SCK high and low must each last more than 2 CPU cycles; at every clock the
// board can run on, a phase of 2 cycles loses its edge and with it the echo.
TEST(SckPhases, ProgrammingEnableEchoesOnlyWhenBothPhasesExceedTwoCycles) {
  struct Clock {
    std::uint8_t lowFuse;
    std::uint32_t hz;
  };
  struct Phases {
    int low;  // CPU cycles
    int high;
    bool echoed;
  };
  for (const Clock clock :
       {Clock{0xE1, 1'000'000}, Clock{0xE2, 2'000'000}, Clock{0xE3, 4'000'000},
        Clock{0xE4, 8'000'000}, Clock{0xFF, 8'000'000}}) {  // the board's crystal
    for (const Phases p :
         {Phases{3, 3, true}, Phases{8, 3, true}, Phases{3, 8, true}, Phases{2, 3, false},
          Phases{3, 2, false}, Phases{2, 2, false}, Phases{1, 1, false}, Phases{8, 1, false}}) {
      SCOPED_TRACE(testing::Message()
                   << "low fuse 0x" << std::hex << int(clock.lowFuse) << std::dec << ", SCK low "
                   << p.low << " / high " << p.high << " cycles");
      TempFolder folder;
      std::ofstream(folder.path() / "fuses.txt") << "low=" << int(clock.lowFuse) << "\nhigh=0x99\n";
      VirtualBoard board(folder.path());
      BoardHost host(board);
      host.resetPulse();
      // Pin bytes last 1 / (4 x rate) s: here one CPU cycle each.
      const std::uint32_t rate = clock.hz / 4;
      std::array<std::uint8_t, 4> echo{};
      for (int k = 0; k < 4; ++k) {
        echo[k] = ShapedExchange(host, std::array<std::uint8_t, 4>{0xAC, 0x53, 0x00, 0x00}[k], rate,
                                 p.low, p.high);
      }
      EXPECT_EQ(echo[2] == 0x53, p.echoed) << int(echo[2]);
      bool missed = false;
      for (const auto& v : board.violations())
        missed |= v.find("missed the edge") != std::string::npos;
      EXPECT_EQ(missed, !p.echoed);
    }
  }
}

// A target that missed an edge is out of step until the next reset pulse:
// nothing it frames then is written, though the host means well.
TEST_F(TimingTest, AMissedEdgeWritesNothingUntilTheNextResetPulse) {
  std::array<std::uint8_t, 128> page;
  page.fill(0x3C);
  host.writePage(9, page);
  host.clock.advanceMs(20);
  ASSERT_EQ(board.flash()[9 * 128], 0x3C);

  // Chip Erase at 250 ns per pin byte: SCK high for a quarter of a 1 MHz
  // cycle, every falling edge lost.
  for (std::uint8_t b : {0xAC, 0x80, 0x00, 0x00}) host.exchange(b, 1'000'000);
  host.clock.advanceMs(20);
  EXPECT_EQ(board.flash()[9 * 128], 0x3C);
  // At a good pace again, but framed out of step: no erase, no fuse.
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(20);
  host.instruction(0xAC, 0xA0, 0xA4, 0xA4);
  host.clock.advanceMs(20);
  EXPECT_EQ(board.flash()[9 * 128], 0x3C);
  EXPECT_EQ(board.fuseLow(), 0xE1);

  ASSERT_TRUE(host.enterProgramming());
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(20);
  EXPECT_EQ(board.flash()[9 * 128], 0xFF);
}

TEST_F(TimingTest, AWriteCountsAsTheTimeItWouldHaveBlocked) {
  // 12,000 pin bytes at 38400 take 78 ms; the page, sent right after that
  // write returns, lies that much later on the virtual clock, well past
  // the erase's 9 ms, though no wall time passed.
  std::array<std::uint8_t, 128> zeros{};
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  std::vector<std::uint8_t> idle(12000, 0x00);  // SCK low: no edges, 78 ms
  host.transfer(ftdi::kBitModeAsyncBang, 38400, idle);
  host.writePage(7, zeros);
  EXPECT_TRUE(board.violations().empty());
  EXPECT_EQ(board.flash()[7 * 128], 0x00);
}

TEST(RealClock, ACorrectlyPacedHostOnTheWallClockShowsNoViolation) {
  TempFolder folder;
  VirtualBoard board(folder.path());
  ftdi::FtdiDriver& d = board.driver();
  auto single = [&](std::uint8_t pins) {
    ftdi::FtHandle h = nullptr;
    std::uint32_t n = 0;
    d.open(0, &h);
    d.setBitMode(h, 0xC8, ftdi::kBitModeAsyncBang);
    d.setBaudRate(h, 9600);
    d.write(h, &pins, 1, &n);
    d.close(h);
  };
  single(0x80);
  single(0x88);
  single(0x80);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::vector<std::uint8_t> stream{0x00};
  for (std::uint8_t b : {0xAC, 0x53, 0x00}) AppendByte(stream, b);
  ftdi::FtHandle h = nullptr;
  std::uint32_t n = 0;
  ASSERT_EQ(d.open(0, &h), ftdi::FT_OK);
  d.setBitMode(h, 0xC8, ftdi::kBitModeSyncBang);
  d.setBaudRate(h, 9600);
  ASSERT_EQ(d.write(h, stream.data(), static_cast<std::uint32_t>(stream.size()), &n), ftdi::FT_OK);
  std::vector<std::uint8_t> back(stream.size());
  ASSERT_EQ(d.read(h, back.data(), n, &n), ftdi::FT_OK);
  d.close(h);
  ASSERT_EQ(n, stream.size());
  std::uint8_t third = 0;
  // Bit i of the third byte is read back at position 3 + 24 * 2 + 3i.
  for (int i = 0; i < 8; ++i) {
    third = static_cast<std::uint8_t>(third << 1 | ((back[51 + 3 * i] & kMiso) ? 1 : 0));
  }
  EXPECT_EQ(third, 0x53);
  EXPECT_TRUE(board.violations().empty());
}

}  // namespace
}  // namespace vboard::test
