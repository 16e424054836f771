// Which fuse pairs the tool refuses on this board and why, the start-up
// words of the low fuse, the lock bytes the modes make, and Write Lock bits
// on a virtual ATmega32. The board model decides on its own which low fuse
// leaves the chip without a clock: every such fuse must be refused.
#include "isp/fuse_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "isp/atmega32.h"
#include "isp/fuse_meaning.h"
#include "isp/lock_bits.h"
#include "tests/isp_link/link_test_support.h"
#include "virtualboard/clock_fuses.h"

namespace {

using isp::FuseRefusalKind;

// Holds the fuse and lock-bit functions against tables of expected results, and the refusals also
// against the board model for each of the 65536 fuse pairs. The refusal, start-up and lock-byte
// tests call plain functions on bytes and need no board. The lock-write tests go through the
// programmer to a virtual board and judge both what the call reports and what the board holds
// afterwards. Where such a test needs a special start state, it puts a fuses.txt into the folder
// before the board is built on it.
struct RefusalCase {
  const char* what;
  std::uint8_t low;
  std::uint8_t high;
  std::vector<FuseRefusalKind> kinds;
  const char* firstReasonStart;  // "" when nothing is refused
};

// Kinds are compared in order, one per refusal, since a pair can be refused for several reasons at
// once. Low 0xF0 is 1111 0000: clock source 0000 is the external clock and start-up 11 is reserved
// for it, which makes two deaf refusals after the one for bit 5 of high 0xFF.
TEST(FuseValueRefusals, EachRefusedPairSaysWhy) {
  using K = FuseRefusalKind;
  const std::vector<RefusalCase> cases = {
      {"factory", 0xE1, 0x99, {}, ""},
      {"preset extern", 0xBF, 0xDF, {}, ""},
      {"preset intern8", 0xA4, 0xDF, {}, ""},
      {"preset boot", 0xBF, 0xDA, {}, ""},
      {"internal 8 MHz, EESAVE", 0xE4, 0xD1, {}, ""},
      {"crystal 0,4..0,9 MHz with CKOPT", 0xEA, 0xC9, {}, ""},
      {"crystal 3..8 MHz, ceramic start-up", 0xCE, 0xD9, {}, ""},
      {"external clock",
       0xE0,
       0xD9,
       {K::kDeafToTheBoard},
       "Takt: externer Takt an XTAL1 (CKSEL 0000): das Board hat nur einen 8-MHz-Quarz und den "
       "internen RC-Oszillator; ohne Takt hört der Chip nicht mehr auf die Programmierung"},
      {"external RC up to 0,9 MHz",
       0xE5,
       0xD9,
       {K::kDeafToTheBoard},
       "Takt: externer RC-Oszillator bis 0,9 MHz (CKSEL 0101): das Board hat nur"},
      {"external RC 8..12 MHz",
       0xE8,
       0xD9,
       {K::kDeafToTheBoard},
       "Takt: externer RC-Oszillator 8 bis 12 MHz (CKSEL 1000): das Board hat nur"},
      {"watch crystal",
       0xE9,
       0xD9,
       {K::kDeafToTheBoard},
       "Takt: externer Uhrenquarz 32,768 kHz (CKSEL 1001): dieser Oszillator bringt den "
       "8-MHz-Quarz des Boards nicht zum Schwingen"},
      {"crystal 0,4..0,9 MHz",
       0xEA,
       0xD9,
       {K::kDeafToTheBoard},
       "Takt: externer Quarz 0,4 bis 0,9 MHz, auf dem Board 8 MHz (CKSEL 1010, CKOPT "
       "unprogrammiert): der Quarz des Boards hat 8 MHz, außerhalb des Bereichs"},
      {"crystal 0,9..3 MHz",
       0xFD,
       0xD9,
       {K::kDeafToTheBoard},
       "Takt: externer Quarz 0,9 bis 3 MHz, auf dem Board 8 MHz (CKSEL 1101, CKOPT"},
      {"internal RC, reserved start-up",
       0xF4,
       0xD9,
       {K::kDeafToTheBoard},
       "Anlauf: SUT1..0 = 11 ist für diese Taktquelle (interner RC-Oszillator 8 MHz) reserviert"},
      {"SPIEN unprogrammed",
       0xE1,
       0xB9,
       {K::kNeverReadsBack},
       "SPIEN unprogrammiert (Bit 5 der High-Fuse ist 1): die serielle Programmierung kann SPIEN "
       "nicht ändern"},
      {"SPIEN and an external clock",
       0xF0,
       0xFF,
       {K::kNeverReadsBack, K::kDeafToTheBoard, K::kDeafToTheBoard},
       "SPIEN unprogrammiert"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto refusals = isp::FuseValueRefusals(c.low, c.high);
    // The loop below indexes kinds by the position in refusals, so a longer list would read past
    // the end of kinds; a wrong count has to end the test here.
    ASSERT_EQ(refusals.size(), c.kinds.size());
    for (std::size_t k = 0; k < refusals.size(); ++k) EXPECT_EQ(refusals[k].kind, c.kinds[k]);
    // With start position 0, rfind can match only at the front, so a row may give just the
    // beginning of a long reason. An empty list has no element 0 to look at.
    if (!refusals.empty()) {
      EXPECT_EQ(refusals[0].reason.rfind(c.firstReasonStart, 0), 0u) << refusals[0].reason;
    }
  }
}

// Every low fuse with which the board model gives the chip no clock is
// refused, whatever the high fuse; SPIEN unprogrammed is refused always.
TEST(FuseValueRefusals, EveryPairTheBoardModelLeavesWithoutAClockIsRefused) {
  // The counters are int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int low = 0; low < 256; ++low) {
    for (int high = 0; high < 256; ++high) {
      const auto refusals =
          isp::FuseValueRefusals(static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high));
      bool deaf = false;
      bool never = false;
      for (const auto& r : refusals) {
        deaf = deaf || r.kind == FuseRefusalKind::kDeafToTheBoard;
        never = never || r.kind == FuseRefusalKind::kNeverReadsBack;
      }
      // This holds in one direction only: a low fuse may be refused as deaf although the model
      // gives it a clock.
      if (vboard::TargetClockHz(static_cast<std::uint8_t>(low)) == 0) {
        ASSERT_TRUE(deaf) << "low " << low << " high " << high;
      }
      // The equality works both ways, so a needless SPIEN refusal fails too. High 0x99 (1001 1001)
      // has bit 5 clear and must not get one; 0xB9 (1011 1001) has it set and must.
      ASSERT_EQ(never, (high & 0x20) != 0) << "low " << low << " high " << high;
    }
  }
}

// The start-up bits 5..4 mean nothing without the clock source in bits 3..0: 11 is reserved in
// 0xF4 but stands for 4,1 ms in 0xF5. For crystals bit 0 takes part as well: 0xCE and 0xCF share
// start-up 00, yet give 258 CK and 1K CK.
TEST(StartUpMeaning, NamesTheCyclesAndTheResetDelayOfEachSource) {
  struct Case {
    std::uint8_t low;
    const char* words;
  };
  for (const Case& c : {
           Case{0xE1, "Anlauf 6 CK, nach Reset zusätzlich 65 ms"},  // internal RC, SUT 10
           Case{0xC4, "Anlauf 6 CK, nach Reset ohne Zusatzzeit (für Brown-out-Erkennung)"},
           Case{0xD4, "Anlauf 6 CK, nach Reset zusätzlich 4,1 ms"},
           Case{0xF4, "Anlauf: SUT1..0 = 11 ist für diese Taktquelle reserviert"},
           Case{0xF0, "Anlauf: SUT1..0 = 11 ist für diese Taktquelle reserviert"},  // ext. clock
           Case{0xF5, "Anlauf 6 CK, nach Reset zusätzlich 4,1 ms"},  // external RC, SUT 11
           Case{0xE6, "Anlauf 18 CK, nach Reset zusätzlich 65 ms"},
           Case{0xE9, "Anlauf 32K CK, nach Reset zusätzlich 65 ms"},  // watch crystal
           Case{0xF9, "Anlauf: SUT1..0 = 11 ist für diese Taktquelle reserviert"},
           Case{0xBF, "Anlauf 16K CK, nach Reset zusätzlich 65 ms"},  // the presets' crystal
           Case{0x9F, "Anlauf 16K CK, nach Reset ohne Zusatzzeit (für Brown-out-Erkennung)"},
           Case{0xCE, "Anlauf 258 CK, nach Reset zusätzlich 4,1 ms"},
           Case{0xCF, "Anlauf 1K CK, nach Reset zusätzlich 65 ms"},
       }) {
    // The cast makes the message show a number; a std::uint8_t would be printed as a character.
    EXPECT_EQ(isp::StartUpMeaning(c.low), c.words) << "low " << int(c.low);
  }
}

// Each mode fills two bits: 1 is 11, 2 is 10, 3 is 00 and 4 is 01. Memory sits in bits 1..0,
// application in 3..2, boot in 5..4, and bits 7..6 stay 1. Modes 2, 3, 4 thus give 11 01 00 10,
// which is 0xD2.
TEST(LockByte, TheModesMakeTheDatasheetsBits) {
  using isp::BootLock;
  using isp::BootLockMode;
  struct Case {
    int memory;
    int application;  // BLB0 mode
    int boot;         // BLB1 mode
    std::uint8_t byte;
  };
  for (const Case& c :
       {Case{1, 1, 1, 0xFF}, Case{2, 1, 1, 0xFE}, Case{3, 1, 1, 0xFC}, Case{1, 1, 2, 0xEF},
        Case{1, 2, 1, 0xFB}, Case{2, 3, 4, 0xD2}, Case{3, 4, 3, 0xC4}}) {
    const std::uint8_t byte =
        isp::LockByte(c.memory, BootLockMode(c.application), BootLockMode(c.boot));
    EXPECT_EQ(byte, c.byte) << c.memory << c.application << c.boot;
    // Decoding the byte again ties the readers to LockByte: a changed bit order on one side alone
    // fails here.
    EXPECT_EQ(isp::LockModeOf(byte), c.memory);
    EXPECT_EQ(isp::BootLockOf(byte, isp::kApplicationLockShift), BootLockMode(c.application));
    EXPECT_EQ(isp::BootLockOf(byte, isp::kBootLockShift), BootLockMode(c.boot));
  }
}

TEST(WriteLockBits, WritesTheByteAndReadsItBack) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);

  const isp::LockWriteResult result = isp::WriteLockBits(session.programmer(), 0xFE);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.differs);
  EXPECT_EQ(result.found, 0xFE);
  EXPECT_EQ(board.lockBits(), 0xFE);
  // Programming Enable has to come first, then the write with the lock byte in its fourth place,
  // then the read whose last 0x00 only clocks the answer out.
  const std::vector<std::uint8_t> expected = {0xAC, 0x53, 0x00, 0x00,   //
                                              0xAC, 0xE0, 0x00, 0xFE,   //
                                              0x58, 0x00, 0x00, 0x00};  // read back
  EXPECT_EQ(isp_test::InstructionBytes(board), expected);
  for (const auto& instruction : board.instructions()) EXPECT_FALSE(instruction.ignoredBusy);
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
  EXPECT_TRUE(board.targetRunning());
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

// Lock bits can only be programmed: a chip in mode 3 stays there when asked
// for mode 2, and the result says what it holds.
TEST(WriteLockBits, ABitAlreadyProgrammedStaysAndIsReported) {
  isp_test::TempFolder folder;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // board is built on the folder.
  std::ofstream(folder.path() / "fuses.txt") << "low=0xE1\nhigh=0x99\nlock=0xFC\n";
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);

  const isp::LockWriteResult result = isp::WriteLockBits(session.programmer(), 0xFE);
  // Going from 0xFC to 0xFE would need bit 1 to return from 0 to 1. The chip keeps 0xFC, so ok is
  // false, and differs tells that the read-back worked but disagreed.
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.differs);
  EXPECT_EQ(result.found, 0xFC);
  EXPECT_EQ(board.lockBits(), 0xFC);
  EXPECT_TRUE(board.targetRunning());
}

// A chip that does not answer: nothing is written, no read-back is trusted.
TEST(WriteLockBits, ADeafChipIsNotWritten) {
  isp_test::TempFolder folder;
  // Low 0xE0 selects the external clock, which this board does not have, so the chip cannot answer
  // Programming Enable.
  std::ofstream(folder.path() / "fuses.txt") << "low=0xE0\nhigh=0x99\nlock=0xFF\n";
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);

  const isp::LockWriteResult result = isp::WriteLockBits(session.programmer(), 0xFC);
  EXPECT_FALSE(result.ok);
  // With ok and differs both false, a caller can tell a chip that gave no answer from one that
  // holds other bits.
  EXPECT_FALSE(result.differs);
  EXPECT_EQ(board.lockBits(), 0xFF);
}

}  // namespace
