// The ATmega32 table (isp/atmega32.h) row by row: what each CKSEL value
// selects, the clock the board gives it and the words `torvik info` shows,
// the boot section sizes, and the lock byte's modes. The board model decodes
// the low fuse on its own; both must agree on every byte.
#include <gtest/gtest.h>

#include <string>

#include "isp/atmega32.h"
#include "isp/fuse_meaning.h"
#include "virtualboard/clock_fuses.h"

namespace {

using isp::ClockSource;

struct ClockCase {
  std::uint8_t cksel;
  ClockSource source;
  std::int32_t boardHz;  // 0: the board lacks the source, the chip has no clock
  const char* words;     // with CKOPT unprogrammed
};

TEST(Atmega32Table, EachClockSelectNamesItsSourceAndTheClockTheBoardGives) {
  const std::string crystal = "externer Quarz ";
  const std::string onBoard = ", auf dem Board 8 MHz";
  for (const ClockCase& c : {
           ClockCase{0x0, ClockSource::kExternalClock, 0, "externer Takt an XTAL1"},
           ClockCase{0x1, ClockSource::kInternalRc, 1'000'000, "interner RC-Oszillator 1 MHz"},
           ClockCase{0x2, ClockSource::kInternalRc, 2'000'000, "interner RC-Oszillator 2 MHz"},
           ClockCase{0x3, ClockSource::kInternalRc, 4'000'000, "interner RC-Oszillator 4 MHz"},
           ClockCase{0x4, ClockSource::kInternalRc, 8'000'000, "interner RC-Oszillator 8 MHz"},
           ClockCase{0x5, ClockSource::kExternalRc, 0, "externer RC-Oszillator bis 0,9 MHz"},
           ClockCase{0x6, ClockSource::kExternalRc, 0, "externer RC-Oszillator 0,9 bis 3 MHz"},
           ClockCase{0x7, ClockSource::kExternalRc, 0, "externer RC-Oszillator 3 bis 8 MHz"},
           ClockCase{0x8, ClockSource::kExternalRc, 0, "externer RC-Oszillator 8 bis 12 MHz"},
           ClockCase{0x9, ClockSource::kLowFrequencyCrystal, 0, "externer Uhrenquarz 32,768 kHz"},
           ClockCase{0xA, ClockSource::kCrystal, 8'000'000, "0,4 bis 0,9 MHz"},
           ClockCase{0xB, ClockSource::kCrystal, 8'000'000, "0,4 bis 0,9 MHz"},
           ClockCase{0xC, ClockSource::kCrystal, 8'000'000, "0,9 bis 3 MHz"},
           ClockCase{0xD, ClockSource::kCrystal, 8'000'000, "0,9 bis 3 MHz"},
           ClockCase{0xE, ClockSource::kCrystal, 8'000'000, "3 bis 8 MHz"},
           ClockCase{0xF, ClockSource::kCrystal, 8'000'000, "3 bis 8 MHz"},
       }) {
    SCOPED_TRACE(testing::Message() << "CKSEL " << int(c.cksel));
    // SUT and the brown-out bits around CKSEL change nothing.
    for (std::uint8_t upper : {0x00, 0x50, 0xE0, 0xF0}) {
      const auto low = static_cast<std::uint8_t>(upper | c.cksel);
      EXPECT_EQ(isp::ClockSelectOf(low, 0xFF).source, c.source);
      EXPECT_EQ(isp::TargetClockHz(low), c.boardHz);
      const std::string words =
          c.source == ClockSource::kCrystal ? crystal + c.words + onBoard : std::string(c.words);
      EXPECT_EQ(isp::ClockMeaning(low, 0xFF), words);
      // CKOPT programmed opens the crystal oscillator to 1..16 MHz and
      // leaves every other source as it is.
      const std::string fullSwing = c.source == ClockSource::kCrystal
                                        ? crystal + "1 bis 16 MHz (CKOPT programmiert)" + onBoard
                                        : words;
      EXPECT_EQ(isp::ClockMeaning(low, 0xEF), fullSwing);
    }
  }
}

TEST(Atmega32Table, TheBoardModelGivesEveryLowFuseTheSameClock) {
  for (int low = 0; low < 256; ++low) {
    EXPECT_EQ(static_cast<std::uint32_t>(isp::TargetClockHz(static_cast<std::uint8_t>(low))),
              vboard::TargetClockHz(static_cast<std::uint8_t>(low)))
        << "low fuse " << low;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(isp::kBoardCrystalHz), vboard::kBoardCrystalHz);
}

TEST(Atmega32Table, BootSizeSetsTheBootSectionAtTheTopOfTheFlash) {
  struct Case {
    std::uint8_t high;  // BOOTSZ1..0 in bits 2..1, everything else unprogrammed
    int words;
    int startWord;
  };
  for (const Case& c : {Case{0xFF, 256, 0x3F00}, Case{0xFD, 512, 0x3E00}, Case{0xFB, 1024, 0x3C00},
                        Case{0xF9, 2048, 0x3800}}) {
    EXPECT_EQ(isp::BootSectionWords(c.high), c.words) << int(c.high);
    EXPECT_EQ(isp::BootSectionStartWord(c.high), c.startWord) << int(c.high);
  }
}

// LB2..1 = 01 is none of the ATmega32's modes. The tool counts it as mode 3,
// as the board model does: locked against programming and reading, and
// `info` says so together with the bits as they are.
TEST(Atmega32Table, TheMemoryLockModeOfEachLbPair) {
  struct Case {
    std::uint8_t lb;
    int mode;
    bool listed;
    bool programmingLocked;
    bool readingLocked;
    const char* words;
  };
  for (const Case& c : {
           Case{0x3, 1, true, false, false, "keine Sperre"},
           Case{0x2, 2, true, true, false, "weiteres Programmieren gesperrt"},
           Case{0x0, 3, true, true, true, "Programmieren und Lesen gesperrt"},
           Case{0x1, 3, false, true, true,
                "Programmieren und Lesen gesperrt (LB2..1 = 01 gilt als Modus 3)"},
       }) {
    SCOPED_TRACE(testing::Message() << "LB2..1 " << int(c.lb >> 1) << int(c.lb & 1));
    // The boot lock bits and the two bits that do not exist change nothing.
    for (std::uint8_t rest : {0xFC, 0xC0, 0x3C, 0x00, 0xE8}) {
      const auto lock = static_cast<std::uint8_t>(rest | c.lb);
      EXPECT_EQ(isp::LockModeOf(lock), c.mode);
      EXPECT_EQ(isp::LockModeListed(lock), c.listed);
      EXPECT_EQ(isp::ProgrammingLocked(lock), c.programmingLocked);
      EXPECT_EQ(isp::ReadingLocked(lock), c.readingLocked);
      const std::string meaning = isp::LockMeaning(lock);
      EXPECT_EQ(meaning.substr(0, meaning.find(';')), c.words);
    }
  }
}

TEST(Atmega32Table, TheBootLockOfEachBlbPair) {
  struct Case {
    int pair;
    isp::BootLock lock;
  };
  for (const Case& c :
       {Case{0x3, isp::BootLock::kFree}, Case{0x2, isp::BootLock::kNoSpmWrite},
        Case{0x0, isp::BootLock::kNoSpmWriteNoLpmRead}, Case{0x1, isp::BootLock::kNoLpmRead}}) {
    // The application section's pair, then the boot section's, the other
    // pair and LB free.
    const auto application = static_cast<std::uint8_t>(0xF3 | c.pair << 2);
    const auto boot = static_cast<std::uint8_t>(0xCF | c.pair << 4);
    EXPECT_EQ(isp::BootLockOf(application, isp::kApplicationLockShift), c.lock) << c.pair;
    EXPECT_EQ(isp::BootLockOf(application, isp::kBootLockShift), isp::BootLock::kFree);
    EXPECT_EQ(isp::BootLockOf(boot, isp::kBootLockShift), c.lock) << c.pair;
    EXPECT_EQ(isp::BootLockOf(boot, isp::kApplicationLockShift), isp::BootLock::kFree);
  }
}

}  // namespace
