// The command line's upload (the datasheet's pacing): its waits as they
// reach the clock, the pages it writes at either pin pace, and the second
// pass that mends a flash the fast rate wrote wrongly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/read_back_rate.h"
#include "isp/upload_pacing.h"
#include "isp/upload_verify.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"

namespace {

using isp_test::Bytes;
using isp_test::DataRecord;
using isp_test::TempFolder;
using isp_test::UploadSession;
using Wait = test_support::SteppedWaits::Wait;
using Kind = test_support::SteppedWaits::Kind;

// The board's 8 MHz internal oscillator: the pages go at the clock's rate.
constexpr std::uint8_t kFuseLow8MHz = 0xA4;

void PresetFuseLow(const TempFolder& folder, std::uint8_t low) {
  char text[32];
  std::snprintf(text, sizeof text, "low=0x%02X\nhigh=0x99\n", low);
  std::ofstream(folder.path() / "fuses.txt") << text;
}

// Pages 0 and 2 carry data, page 1 is blank; the high bytes are odd.
const std::string kTwoPages = isp_test::Lines(
    {DataRecord(0x0000, Bytes(16, 0)), DataRecord(0x0100, Bytes(16, 3)), isp_test::kEndRecord});

struct Seen {
  Wait wait;
  std::size_t instructions;
};

TEST(DatasheetUpload, WaitsOnlyWhatTheChipNeedsInOrder) {
  TempFolder folder;
  PresetFuseLow(folder, kFuseLow8MHz);
  vboard::VirtualBoard board(folder.path());
  UploadSession session(board);
  session.loadHexText(kTwoPages);
  std::vector<Seen> seen;
  session.waits().onWait = [&](const Wait& wait) {
    seen.push_back({wait, board.instructions().size()});
  };
  test_support::UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view, isp::Pacing::kDatasheet);
  ASSERT_EQ(view.status(), "  ok  ");

  const std::int32_t rate = isp::FastestSafeReadRate(8'000'000);
  ASSERT_EQ(rate, 125'000);
  // 4.5 ms, the margin, and 128 pin bytes at 4 x 125,000 a second.
  const double afterPage = 4.5 + 0.5 + 0.256;
  constexpr std::size_t kBeforeErase = 1 + 3 + 1;  // enable, signature, the low fuse
  constexpr std::size_t kPage = 128 + 1;
  const std::vector<Seen> expected{
      {{Kind::kBusy, 20.5}, 0},  // after the RESET pulse, none between its levels
      {{Kind::kBusy, 10}, 1},    // Programming Enable
      {{Kind::kBusy, 9.5}, kBeforeErase + 1},
      {{Kind::kBusy, afterPage}, kBeforeErase + 1 + kPage},
      // Page 1 is blank: nothing sent, nothing waited for; no sleeps, and
      // the target is let go after the read-back without a wait.
      {{Kind::kBusy, afterPage}, kBeforeErase + 1 + 2 * kPage},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].wait.kind, expected[k].wait.kind) << k;
    EXPECT_NEAR(seen[k].wait.ms, expected[k].wait.ms, 1e-9) << k;
    EXPECT_EQ(seen[k].instructions, expected[k].instructions) << k;
  }
  // Both pages at the clock's rate, the pumps as in the window.
  std::size_t fastStates = 0;
  for (const auto& write : board.pinWrites()) {
    if (write.mode == ftdi::kBitModeAsyncBang && write.rate == 125'000) ++fastStates;
  }
  EXPECT_EQ(fastStates, 2u * 12'384u);
  EXPECT_EQ(session.window().terminalDiscards, 2);
  EXPECT_EQ(board.pinWrites().back().value, 0xC8);
  EXPECT_TRUE(board.targetRunning());
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
}

// --paced: the window's sequence, wait for wait.
TEST(DatasheetUpload, TheWindowsPacingIsTheDefaultsSequence) {
  std::vector<std::vector<Wait>> runs;
  for (bool explicitWindow : {false, true}) {
    TempFolder folder;
    PresetFuseLow(folder, kFuseLow8MHz);
    vboard::VirtualBoard board(folder.path());
    UploadSession session(board);
    session.loadHexText(kTwoPages);
    test_support::UploadRecorder view;
    if (explicitWindow) {
      isp::ProgramFlash(session.programmer(), view, isp::Pacing::kWindow);
    } else {
      isp::ProgramFlash(session.programmer(), view);
    }
    ASSERT_EQ(view.status(), "  ok  ");
    for (const auto& write : board.pinWrites()) {
      if (write.mode == ftdi::kBitModeAsyncBang) {
        ASSERT_LE(write.rate, isp::kPageRate);
      }
    }
    runs.push_back(session.waits().waits());
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0].front(), (Wait{Kind::kBusy, 50}));
}

// The pages at the clock's rate reach the flash whole in one pass at either
// pace and on a jittering chip: on the 8 MHz target above 38400, on a
// factory 1 MHz one below it, where 38400 would give SCK phases shorter
// than its two cycles at pace 16.
TEST(DatasheetUpload, WritesEveryByteInOnePassWithoutAViolationAtEveryPace) {
  struct Case {
    std::uint8_t fuseLow;
    std::int32_t clockHz;
    vboard::BoardFaults pace;
    const char* what;
  };
  const Case cases[] = {
      {kFuseLow8MHz, 8'000'000, {.pinBytesPerRateUnit = ftdi::kMeasuredPinPace}, "8 MHz, pace 4"},
      {kFuseLow8MHz, 8'000'000, {.pinBytesPerRateUnit = ftdi::kNominalPinPace}, "8 MHz, pace 16"},
      {kFuseLow8MHz, 8'000'000, {.unevenPaceSeed = 20270103}, "8 MHz, jitter"},
      {0xE1, 1'000'000, {.pinBytesPerRateUnit = ftdi::kMeasuredPinPace}, "1 MHz, pace 4"},
      {0xE1, 1'000'000, {.pinBytesPerRateUnit = ftdi::kNominalPinPace}, "1 MHz, pace 16"},
      {0xE1, 1'000'000, {.unevenPaceSeed = 20270103}, "1 MHz, jitter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    PresetFuseLow(folder, c.fuseLow);
    vboard::VirtualBoard board(folder.path(), c.pace);
    UploadSession session(board);
    std::vector<std::string> records;
    for (int a = 0; a < 0x800; a += 16) {
      std::vector<std::uint8_t> bytes(16);
      for (int k = 0; k < 16; ++k) bytes[k] = static_cast<std::uint8_t>((a + k) * 29 + 3);
      records.push_back(DataRecord(static_cast<std::uint16_t>(a), bytes));
    }
    records.push_back(isp_test::kEndRecord);
    session.loadHexText(isp_test::Lines(records));
    test_support::UploadRecorder view;
    isp::ProgramFlash(session.programmer(), view, isp::Pacing::kDatasheet);
    EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", "  ok  "}));
    EXPECT_EQ(isp_test::BoardFlashBytes(board), session.flashImageBytes());
    EXPECT_EQ(board.violations(), std::vector<std::string>{});
    EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
    std::set<std::uint32_t> pageRates;
    for (const auto& write : board.pinWrites()) {
      if (write.mode == ftdi::kBitModeAsyncBang && write.rate != isp::kSingleStateRate) {
        pageRates.insert(write.rate);
      }
    }
    const auto clockRate = static_cast<std::uint32_t>(isp::FastestSafeReadRate(c.clockHz));
    EXPECT_EQ(pageRates, std::set<std::uint32_t>{clockRate});
  }
}

// Wiring that loses a bit above some rate: the first pass writes wrongly,
// the read-back says so without a box, and the second pass (a new reset
// pulse, the window's waits, the slower rate) mends the flash. Wiring that
// loses it at every rate fails the upload with today's box.
TEST(DatasheetUpload, ASecondPassAtTheSlowerRateMendsWhatTheFastOneWroteWrongly) {
  struct Case {
    std::uint32_t dropsAbove;
    bool mended;
  };
  for (const Case c : {Case{isp::kPageRate, true}, Case{1, false}}) {
    SCOPED_TRACE(c.dropsAbove);
    TempFolder folder;
    PresetFuseLow(folder, kFuseLow8MHz);
    vboard::VirtualBoard board(folder.path(),
                               vboard::BoardFaults{.dropsBitsAboveRate = c.dropsAbove});
    UploadSession session(board);
    session.loadHexText(kTwoPages);
    test_support::UploadRecorder view;
    isp::ProgramFlash(session.programmer(), view, isp::Pacing::kDatasheet);

    const std::vector<std::string> texts{" ........", " prüfen ", " ........", " prüfen ",
                                         c.mended ? "  ok  " : " Fehler"};
    EXPECT_EQ(view.statusTexts, texts);
    if (c.mended) {
      EXPECT_EQ(isp_test::BoardFlashBytes(board), session.flashImageBytes());
      EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
    } else {
      // The first high byte of the file with its bit 0 lost.
      EXPECT_EQ(session.errorBoxes(),
                std::vector<std::string>{isp::VerifyMismatchText(0x0001, 0x00, 0x01)});
    }
    // The second pass entered as the window does: 50 ms per RESET level,
    // then its pages at 38400 with the window's busy wait and pause.
    const auto& waits = session.waits().waits();
    const auto second = std::find(waits.begin(), waits.end(), Wait{Kind::kBusy, 50});
    ASSERT_NE(second, waits.end());
    EXPECT_EQ(std::count(second, waits.end(), Wait{Kind::kSleep, 20}), 2);
    EXPECT_EQ(board.pinWrites().back().value, 0xC8);
    EXPECT_EQ(board.violations(), std::vector<std::string>{});
  }
}

}  // namespace
