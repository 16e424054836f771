// Reading what the target says about itself (signature, fuses, lock bits,
// the EEPROM) on a virtual ATmega32, and the words those bytes are shown in.
#include "isp/target_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "isp/fuse_meaning.h"
#include "isp/fuse_presets.h"
#include "tests/isp_link/link_test_support.h"

namespace {

TEST(ReadTargetInfo, ReadsWhatTheLastPresetWroteAndWritesNothing) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);
  ASSERT_TRUE(isp::WriteFuses(session.programmer(), isp::kPresetBootloader));
  // Drops the instructions that wrote the fuses, so the list compared below holds only what the
  // read sent.
  board.clearRecords();

  isp::TargetInfo info;
  ASSERT_TRUE(isp::ReadTargetInfo(session.programmer(), &info));

  EXPECT_EQ(info.signature, isp::kAtmega32Signature);
  EXPECT_EQ(info.fuses.low, 0xBF);
  EXPECT_EQ(info.fuses.high, 0xDA);
  EXPECT_EQ(info.fuses.lock, 0xFF);
  // Four bytes per instruction: programming enable, the three signature bytes at addresses 0 to 2,
  // then low fuse, high fuse and lock bits. The comparison is exact, so a changed order, a
  // repeated read or any write instruction fails the test.
  std::vector<std::uint8_t> expected = {
      0xAC, 0x53, 0x00, 0x00,                                                  //
      0x30, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x30, 0x00, 0x02, 0x00,  //
      0x50, 0x00, 0x00, 0x00, 0x58, 0x08, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00};
  // Then the whole EEPROM, Read EEPROM Memory byte by byte.
  for (int a = 0; a < 1024; ++a) {
    // The address goes high byte first: 0x0123 is sent as A0 01 23 00. The 1024 reads add 4096
    // bytes to the 28 above.
    expected.insert(expected.end(), {0xA0, static_cast<std::uint8_t>(a >> 8),
                                     static_cast<std::uint8_t>(a & 0xFF), 0x00});
  }
  EXPECT_EQ(isp_test::InstructionBytes(board), expected);
  EXPECT_TRUE(info.eepromRead);
  EXPECT_EQ(info.eeprom, board.eeprom());
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
  EXPECT_EQ(board.fuseHigh(), 0xDA);
  EXPECT_TRUE(board.targetRunning());
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

TEST(ReadTargetInfo, FailsOnATargetThatDoesNotAnswer) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  {
    vboard::VirtualBoard board(folder.path(), {.silentTarget = true});
    session.plugBoard(board);
    isp::TargetInfo info;
    // A marker value: if the failed read stored even a partial result, 0x12 would be overwritten.
    info.fuses.low = 0x12;
    EXPECT_FALSE(isp::ReadTargetInfo(session.programmer(), &info));
    EXPECT_EQ(info.fuses.low, 0x12) << "nothing is handed back";
    EXPECT_TRUE(session.window().errorBoxes.empty()) << "the caller says why";
    // The session outlives this block, so the board is unplugged before it is destroyed.
    session.plug(nullptr);
  }
  vboard::VirtualBoard gone(folder.path(), {.noBoard = true});
  session.plugBoard(gone);
  EXPECT_FALSE(isp::ReadTargetInfo(session.programmer(), nullptr));
  // The list spans both halves of the test: the silent target added no box, and the missing board
  // adds exactly one.
  EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{"FT_Open - Device not found..."});
}

// One pair of fuse bytes and the four texts expected for it. The name becomes the suffix of the
// test's name, so it must be unique and may hold only letters, digits and underscores.
struct MeaningCase {
  const char* name;
  std::uint8_t low;
  std::uint8_t high;
  std::string clock;
  std::string brownOut;
  std::string bootSection;
  std::string resetVector;
};

class FuseMeaning : public testing::TestWithParam<MeaningCase> {};

// The clock text needs both bytes because CKOPT sits in the high fuse while the clock selection
// sits in the low one. Brown-out depends on the low byte alone, boot section and reset vector on
// the high byte alone.
TEST_P(FuseMeaning, SaysWhatTheBitsSelect) {
  const MeaningCase& c = GetParam();
  EXPECT_EQ(isp::ClockMeaning(c.low, c.high), c.clock);
  EXPECT_EQ(isp::BrownOutMeaning(c.low), c.brownOut);
  EXPECT_EQ(isp::BootSectionMeaning(c.high), c.bootSection);
  EXPECT_EQ(isp::ResetVectorMeaning(c.high), c.resetVector);
}

// A programmed fuse bit reads 0. High byte 0xDA ends in 010: BOOTSZ 01 selects 1024 words, and
// BOOTRST 0 moves the reset vector there. Flash has 0x4000 words, so the section starts at word
// 0x4000 - 0x0400 = 0x3C00, which is byte 0x7800. In low byte 0xBF, bit 6 is 0, so brown-out
// detection is on, and bit 7 is 1, which selects 2.7 V.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FuseMeaning,
    testing::Values(
        MeaningCase{"Factory", 0xE1, 0x99, "interner RC-Oszillator 1 MHz",
                    "Brown-out-Erkennung aus",
                    "Boot-Bereich 2048 Wörter ab Wort 0x3800 (Byte 0x7000)",
                    "Reset-Vektor 0x0000 (Anwendung)"},
        MeaningCase{"ExternerQuarz", 0xBF, 0xDF, "externer Quarz 3 bis 8 MHz, auf dem Board 8 MHz",
                    "Brown-out-Erkennung an, bei 2,7 V",
                    "Boot-Bereich 256 Wörter ab Wort 0x3F00 (Byte 0x7E00)",
                    "Reset-Vektor 0x0000 (Anwendung)"},
        MeaningCase{"Intern8", 0xA4, 0xDF, "interner RC-Oszillator 8 MHz",
                    "Brown-out-Erkennung an, bei 2,7 V",
                    "Boot-Bereich 256 Wörter ab Wort 0x3F00 (Byte 0x7E00)",
                    "Reset-Vektor 0x0000 (Anwendung)"},
        MeaningCase{"Bootloader", 0xBF, 0xDA, "externer Quarz 3 bis 8 MHz, auf dem Board 8 MHz",
                    "Brown-out-Erkennung an, bei 2,7 V",
                    "Boot-Bereich 1024 Wörter ab Wort 0x3C00 (Byte 0x7800)",
                    "Reset-Vektor Wort 0x3C00 (Byte 0x7800, Bootloader)"},
        // CKOPT programmed (high bit 4 = 0), BOOTSZ 10, BOOTRST, BODLEVEL 4.0 V.
        MeaningCase{"FullSwingCrystal", 0x3F, 0xCC,
                    "externer Quarz 1 bis 16 MHz (CKOPT programmiert), auf dem Board 8 MHz",
                    "Brown-out-Erkennung an, bei 4,0 V",
                    "Boot-Bereich 512 Wörter ab Wort 0x3E00 (Byte 0x7C00)",
                    "Reset-Vektor Wort 0x3E00 (Byte 0x7C00, Bootloader)"},
        MeaningCase{"ExternalClock", 0xE0, 0xD9, "externer Takt an XTAL1",
                    "Brown-out-Erkennung aus",
                    "Boot-Bereich 2048 Wörter ab Wort 0x3800 (Byte 0x7000)",
                    "Reset-Vektor 0x0000 (Anwendung)"},
        MeaningCase{"LowFrequencyCrystal", 0xE9, 0xD9, "externer Uhrenquarz 32,768 kHz",
                    "Brown-out-Erkennung aus",
                    "Boot-Bereich 2048 Wörter ab Wort 0x3800 (Byte 0x7000)",
                    "Reset-Vektor 0x0000 (Anwendung)"}),
    [](const testing::TestParamInfo<MeaningCase>& info) { return std::string(info.param.name); });

// The lock byte holds three pairs: LB in bits 1 and 0, BLB0 for the application section in bits 3
// and 2, BLB1 for the boot section in bits 5 and 4. 0xFC clears only the lowest pair, so both
// sections stay free.
TEST(LockMeaning, NamesTheModeOfEachPair) {
  EXPECT_EQ(isp::LockMeaning(0xFF), "keine Sperre; Anwendungsbereich frei, Boot-Bereich frei");
  EXPECT_EQ(isp::LockMeaning(0xFC),
            "Programmieren und Lesen gesperrt; Anwendungsbereich frei, Boot-Bereich frei");
  // BLB02..01 = 10, BLB12..11 = 00, LB = 10.
  EXPECT_EQ(isp::LockMeaning(0xCA),
            "weiteres Programmieren gesperrt; Anwendungsbereich: SPM darf nicht schreiben, "
            "Boot-Bereich: SPM darf nicht schreiben, LPM nicht lesen");
}

}  // namespace
