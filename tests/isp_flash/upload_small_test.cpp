// Uploads of a page or three onto the virtual board: what reached the
// target's flash, the instructions it decoded, what the window was shown,
// and how the run ends when the target is silent or the board goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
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
using Instruction = std::vector<std::uint8_t>;

const Instruction kProgrammingEnable{0xAC, 0x53, 0x00, 0x00};
const Instruction kChipErase{0xAC, 0x80, 0x00, 0x00};
const std::vector<Instruction> kReadSignature{
    {0x30, 0x00, 0x00, 0x00}, {0x30, 0x00, 0x01, 0x00}, {0x30, 0x00, 0x02, 0x00}};
const Instruction kReadFuseLow{0x50, 0x00, 0x00, 0x00};  // the read-back's rate

// Transfers before the first page: four drives and three exchanges to enter,
// the fourth enable byte, twelve signature bytes, four erase bytes.
constexpr int kTransfersBeforePages = 24;

// Read Program Memory for every byte the file set, in address order.
std::vector<Instruction> VerifyInstructions(const isp::FlashImage& image) {
  std::vector<Instruction> out;
  for (int a = 0; a < isp::kFlashSize; ++a) {
    if (!image.loaded.test(a)) continue;
    out.push_back({static_cast<std::uint8_t>(a % 2 ? 0x28 : 0x20),
                   static_cast<std::uint8_t>(a / 2 >> 8), static_cast<std::uint8_t>(a / 2 & 0xFF),
                   0x00});
  }
  return out;
}

std::vector<Instruction> PageInstructions(const isp::FlashImage& image, int page) {
  std::vector<Instruction> out;
  for (int w = 0; w < 64; ++w) {
    const int low = 128 * page + 2 * w;
    const auto word = static_cast<std::uint8_t>(w);
    out.push_back({0x40, 0x00, word, image.bytes[low]});
    out.push_back({0x48, 0x00, word, image.bytes[low + 1]});
  }
  out.push_back(
      {0x4C, static_cast<std::uint8_t>(page / 4), static_cast<std::uint8_t>(page % 4 * 64), 0x00});
  return out;
}

std::vector<std::string> CallNames(const vboard::VirtualBoard& board, std::size_t last) {
  const auto& calls = board.calls();
  std::vector<std::string> names;
  for (std::size_t k = calls.size() - std::min(last, calls.size()); k < calls.size(); ++k) {
    names.push_back(calls[k].name);
  }
  return names;
}

// DriveReset(1), DriveSck(1), DriveMosi(1), ReleaseLink: the end of every
// run, as of every other command that leaves programming mode.
void ExpectEndSequence(const vboard::VirtualBoard& board) {
  EXPECT_EQ(
      CallNames(board, 18),
      (std::vector<std::string>{"open", "setBitMode", "setBaudRate", "write", "close", "open",
                                "setBitMode", "setBaudRate", "write", "close", "open", "setBitMode",
                                "setBaudRate", "write", "close", "open", "setBitMode", "close"}));
  const auto& calls = board.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].a, isp::kDirectionMask);
  EXPECT_EQ(calls[calls.size() - 2].b, 0u);  // back to the chip's normal mode
  const auto& pins = board.pinWrites();
  ASSERT_GE(pins.size(), 3u);
  EXPECT_EQ(pins[pins.size() - 3].value, 0x08);  // RESET high with SCK low: the target runs
  EXPECT_EQ(pins[pins.size() - 2].value, 0x48);
  EXPECT_EQ(pins[pins.size() - 1].value, 0xC8);  // the idle lines of a released link
  EXPECT_TRUE(board.targetRunning());
}

TEST(Upload, TwoPagesReachAFlashThatWasErasedFirst) {
  TempFolder folder;
  isp_test::PresetBoardFlash(folder.path(), 0x00);  // nothing in it is erased
  vboard::VirtualBoard board(folder.path());
  UploadSession session(board);
  session.loadHexText(
      Lines({DataRecord(0x0000, Bytes(16, 0x10)), DataRecord(0x0090, Bytes(3, 0xE0)),
             DataRecord(0x00FF, {0x5C}), kEndRecord}));
  ASSERT_EQ(session.image().highestAddress, 0x00FF);

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", "  ok  "}));
  EXPECT_EQ(view.maxima, (std::vector<int>{2, 2}));  // the upload, then the verify
  EXPECT_EQ(view.positions, (std::vector<int>{1, 2, 0, 1, 2, 0}));
  EXPECT_TRUE(BoardFlashBytes(board) == session.flashImageBytes());

  std::vector<Instruction> expected{kProgrammingEnable};
  expected.insert(expected.end(), kReadSignature.begin(), kReadSignature.end());
  expected.push_back(kChipErase);
  for (int p = 0; p < 2; ++p) {
    const auto page = PageInstructions(session.image(), p);
    expected.insert(expected.end(), page.begin(), page.end());
  }
  const auto reads = VerifyInstructions(session.image());
  ASSERT_EQ(reads.size(), 16u + 3u + 1u);
  expected.push_back(kReadFuseLow);
  expected.insert(expected.end(), reads.begin(), reads.end());
  EXPECT_EQ(DecodedInstructions(board), expected);
  for (const auto& instruction : board.instructions()) EXPECT_FALSE(instruction.ignoredBusy);
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
  // Entering, before the erase, once per page; the verify's start and pages.
  EXPECT_EQ(session.pumps(), 2 + 1 + 2 + 1 + 2);
  ExpectEndSequence(board);
}

TEST(Upload, AFileWithoutDataOnlyErases) {
  TempFolder folder;
  isp_test::PresetBoardFlash(folder.path(), 0x3C);
  vboard::VirtualBoard board(folder.path());
  UploadSession session(board);
  session.loadHexText(Lines({kEndRecord}));

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts.back(), "  ok  ");
  EXPECT_EQ(view.maxima, (std::vector<int>{1, 1}));
  const auto flash = BoardFlashBytes(board);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
  // The one page is blank, so it is left to the erase; nothing to read back.
  const auto instructions = DecodedInstructions(board);
  ASSERT_EQ(instructions.size(), 1u + 3u + 1u);
  EXPECT_EQ(instructions.back(), kChipErase);
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
}

TEST(Upload, SilentTargetGetsNoEraseAndIsStillReleased) {
  TempFolder folder;
  isp_test::PresetBoardFlash(folder.path(), 0x00);
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.silentTarget = true});
  UploadSession session(board);
  session.loadHexText(Lines({DataRecord(0x0000, Bytes(16)), kEndRecord}));

  UploadRecorder view;
  view.maxima.push_back(10);  // what the bar had before
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, std::vector<std::string>{" Fehler"});
  EXPECT_EQ(view.maxima, std::vector<int>{10});
  EXPECT_EQ(view.positions, std::vector<int>{0});
  // Only the three Programming Enable bytes were exchanged; no page went out.
  int exchanges = 0;
  for (const auto& call : board.calls()) {
    if (call.name == "read") ++exchanges;
    if (call.name == "write") {
      EXPECT_LE(call.a, 25u);
    }
  }
  EXPECT_EQ(exchanges, 3);
  for (const auto& instruction : DecodedInstructions(board)) EXPECT_NE(instruction, kChipErase);
  const auto flash = BoardFlashBytes(board);
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0x00; }));
  ExpectEndSequence(board);
}

TEST(Upload, BoardUnpluggedBetweenPagesEndsInFehler) {
  TempFolder folder;
  // The board goes once the first page has been written.
  vboard::VirtualBoard board(
      folder.path(), vboard::BoardFaults{.unplugAfterTransfers = kTransfersBeforePages + 1});
  UploadSession session(board);
  session.loadHexText(Lines({DataRecord(0x0000, Bytes(16, 1)), DataRecord(0x0080, Bytes(16, 2)),
                             DataRecord(0x0100, Bytes(16, 3)), kEndRecord}));

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  // The run ends at the second page: one box, the bar back at 0.
  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " Fehler"}));
  EXPECT_EQ(view.positions, (std::vector<int>{1, 0}));
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{"FT_Open - Device not found..."});
  // The second page's open failed; the end sequence was still tried, once
  // per step, quietly: four more opens.
  EXPECT_EQ(CallNames(board, 6),
            (std::vector<std::string>{"close", "open", "open", "open", "open", "open"}));
  const auto flash = BoardFlashBytes(board);
  EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 128, session.image().bytes.begin()));
  EXPECT_TRUE(
      std::all_of(flash.begin() + 128, flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(Upload, BoardUnpluggedWhileTheTargetIsReleasedEndsInFehler) {
  TempFolder folder;
  // Pages 0 and 2 go out (page 1 is blank), the low fuse is read (four
  // exchanges) and the pages are read back, one session each; the board is
  // gone before DriveReset(1) of the end.
  vboard::VirtualBoard board(
      folder.path(),
      vboard::BoardFaults{.unplugAfterTransfers = kTransfersBeforePages + 2 + 4 + 2});
  UploadSession session(board);
  session.loadHexText(
      Lines({DataRecord(0x0000, Bytes(16, 1)), DataRecord(0x0100, Bytes(16, 3)), kEndRecord}));

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts,
            (std::vector<std::string>{" ........", " prüfen ", "  ok  ", " Fehler"}));
  EXPECT_TRUE(BoardFlashBytes(board) == session.flashImageBytes());
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{"FT_Open - Device not found..."});
}

TEST(Upload, BoardUnpluggedDuringTheReadBackEndsInFehlerWithOnlyTheFailedCallsBox) {
  TempFolder folder;
  // Pages 0 and 2 are written (page 1 is blank); the board is gone when the
  // read-back of page 0 opens the chip.
  vboard::VirtualBoard board(
      folder.path(), vboard::BoardFaults{.unplugAfterTransfers = kTransfersBeforePages + 2});
  UploadSession session(board);
  session.loadHexText(
      Lines({DataRecord(0x0000, Bytes(16, 1)), DataRecord(0x0100, Bytes(16, 3)), kEndRecord}));

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", " Fehler"}));
  // No "Prüfen: ..." box for bytes that were never read.
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{"FT_Open - Device not found..."});
}

}  // namespace
