// What "  ok  " guarantees: the target is an ATmega32 (its signature read
// before anything is erased), blank pages are left to Chip Erase, and every
// byte the file set reads back as the file has it. One table of uploads onto
// virtual boards with and without faults, judged by the board's flash, the
// instructions it decoded and what the window was shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"

namespace {

using isp_test::BoardFlashBytes;
using isp_test::Bytes;
using isp_test::DataRecord;
using isp_test::DecodedInstructions;
using isp_test::kEndRecord;
using isp_test::Lines;
using isp_test::TempFolder;
using isp_test::UploadRecorder;
using isp_test::UploadSession;

constexpr std::uint8_t kPreset = 0x00;  // the flash before the upload: nothing erased

// 2 KB of boot loader at 0x7800: pages 240..255.
std::vector<std::string> BootLoaderOnly() {
  std::vector<std::string> records;
  for (int a = 0x7800; a < 0x8000; a += 16) {
    records.push_back(DataRecord(static_cast<std::uint16_t>(a), Bytes(16, a / 16 % 200 + 1)));
  }
  records.push_back(kEndRecord);
  return records;
}

struct Case {
  const char* name;
  std::vector<std::string> records;
  vboard::BoardFaults faults;
  std::uint8_t lowFuse;                  // the board's low fuse
  std::vector<std::string> statusTexts;  // Edit6, in order
  std::vector<std::string> boxes;        // error boxes; a trailing '*' matches any rest
  std::set<int> pagesWritten;            // pages that got Write Program Memory Page
  bool erased;                           // Chip Erase reached the target
  bool flashIsTheImage;                  // afterwards the flash equals the image
};

const std::vector<std::string> kOk{" ........", " prüfen ", "  ok  "};
const std::vector<std::string> kVerifyFailed{" ........", " prüfen ", " Fehler"};
const std::vector<std::string> kRefused{" ........", " Fehler"};

std::set<int> PagesFromTo(int first, int last) {
  std::set<int> pages;
  for (int p = first; p <= last; ++p) pages.insert(p);
  return pages;
}

std::vector<Case> Cases() {
  const std::vector<std::string> twoPages{DataRecord(0x0000, Bytes(16, 0x10)),
                                          DataRecord(0x00F0, Bytes(16, 0x40)), kEndRecord};
  return {
      {"NormalFile", twoPages, {}, 0xE1, kOk, {}, {0, 1}, true, true},
      {"BootLoaderOnly", BootLoaderOnly(), {}, 0xE1, kOk, {}, PagesFromTo(240, 255), true, true},
      // Page 2 mixes data with 0xFF bytes: written, and its 0xFF bytes are
      // checked too. Page 3 is all 0xFF from the file: left to the erase, and
      // still checked (it would read 0x00 had the erase failed).
      {"FfBytesInTheFile",
       {DataRecord(0x0100, {0xFF, 0x12, 0xFF, 0xFF}),
        DataRecord(0x0180, std::vector<std::uint8_t>(16, 0xFF)), kEndRecord},
       {},
       0xE1,
       kOk,
       {},
       {2},
       true,
       true},
      {"StuckBit",
       {DataRecord(0x1230, Bytes(16, 0x08)), kEndRecord},
       {.stuckLowAddress = 0x1234, .stuckLowMask = 0x04},
       0xE1,
       kVerifyFailed,
       {"Prüfen: Adresse 0x1234 enthält 0x08 statt 0x0C"},
       {0x1230 / 128},
       true,
       false},
      {"WrongSignature",
       twoPages,
       {.signature = {0x1E, 0x94, 0x03}},
       0xE1,
       kRefused,
       {"Signatur 1E 94 03 ist kein ATmega32"},
       {},
       false,
       false},
      {"NoAnswerOnes",
       twoPages,
       {.signature = {0xFF, 0xFF, 0xFF}},
       0xE1,
       kRefused,
       {"Signatur FF FF FF: keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)"},
       {},
       false,
       false},
      {"NoAnswerZeros",
       twoPages,
       {.signature = {0x00, 0x00, 0x00}},
       0xE1,
       kRefused,
       {"Signatur 00 00 00: keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)"},
       {},
       false,
       false},
      // Factory fuses (1 MHz) and a chip at the stated 16x pace: the page
      // rate's 1.6 us SCK phases are too short, the target takes no page, and
      // the verify says so instead of "  ok  ".
      {"OneMegahertzAtSixteenTimesThePace",
       twoPages,
       {.pinBytesPerRateUnit = 16},
       0xE1,
       kVerifyFailed,
       {"Prüfen: Adresse 0x0000 enthält*"},
       {},
       true,
       false},
      // The same link with the internal 8 MHz clock is slow enough.
      {"EightMegahertzAtSixteenTimesThePace",
       twoPages,
       {.pinBytesPerRateUnit = 16},
       0xA4,
       kOk,
       {},
       {0, 1},
       true,
       true},
  };
}

class UploadChecks : public testing::TestWithParam<Case> {};

TEST_P(UploadChecks, OkOnlyForAVerifiedImageOnAnAtmega32) {
  const Case& c = GetParam();
  TempFolder folder;
  isp_test::PresetBoardFlash(folder.path(), kPreset);
  std::ofstream(folder.path() / "fuses.txt") << "low=" << int(c.lowFuse) << "\nhigh=153\n";
  vboard::VirtualBoard board(folder.path(), c.faults);
  UploadSession session(board);
  session.loadHexText(Lines(c.records));

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, c.statusTexts);
  const auto& boxes = session.errorBoxes();
  ASSERT_EQ(boxes.size(), c.boxes.size()) << (boxes.empty() ? "" : boxes.front());
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const std::string& want = c.boxes[k];
    if (!want.empty() && want.back() == '*') {
      EXPECT_EQ(boxes[k].substr(0, want.size() - 1), want.substr(0, want.size() - 1));
    } else {
      EXPECT_EQ(boxes[k], want);
    }
  }

  // The signature comes right after Programming Enable, before any erase.
  const auto instructions = DecodedInstructions(board);
  ASSERT_GE(instructions.size(), 4u);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(instructions[1 + b],
              (std::vector<std::uint8_t>{0x30, 0x00, static_cast<std::uint8_t>(b), 0x00}));
  }
  bool erased = false;
  std::set<int> written;
  for (const auto& instruction : board.instructions()) {
    const auto& i = instruction.bytes;
    if (i[0] == 0xAC && i[1] == 0x80) erased = true;
    if (i[0] == 0x4C && c.faults.pinBytesPerRateUnit == 4) written.insert((i[1] << 8 | i[2]) >> 6);
  }
  EXPECT_EQ(erased, c.erased);
  if (c.faults.pinBytesPerRateUnit == 4) {
    EXPECT_EQ(written, c.pagesWritten);
    EXPECT_EQ(board.violations(), std::vector<std::string>{});
  }

  const auto flash = BoardFlashBytes(board);
  if (c.flashIsTheImage) {
    EXPECT_TRUE(flash == session.flashImageBytes());
  }
  if (!c.erased) {
    EXPECT_TRUE(
        std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == kPreset; }));
  }
  // The progress bar counts every page, written, skipped or read back.
  const int pages = isp::PageCount(session.image());
  if (c.statusTexts.size() == 3) {
    EXPECT_EQ(view.maxima.front(), pages);
    ASSERT_GE(view.positions.size(), static_cast<std::size_t>(pages));
    EXPECT_EQ(view.positions[pages - 1], pages);
  }
  EXPECT_EQ(view.positions.back(), 0);
  EXPECT_TRUE(board.targetRunning());
}

INSTANTIATE_TEST_SUITE_P(Files, UploadChecks, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
