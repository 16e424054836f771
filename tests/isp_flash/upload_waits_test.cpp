// The upload's waits as they reach the clock, in order, each with what the
// target had been sent before it: the RESET pulse held 50 ms per level, 10 ms
// after Programming Enable and after Chip Erase, the 100 ms pause, per page
// written a busy 20 ms after its Write Program Memory Page and a 20 ms pause,
// none for a blank page, and 50 ms before the target is let go.
#include <gtest/gtest.h>

#include <vector>

#include "isp/flash_upload.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"

namespace {

using isp_test::Bytes;
using isp_test::DataRecord;
using isp_test::TempFolder;
using isp_test::UploadSession;
using Wait = test_support::SteppedWaits::Wait;
using Kind = test_support::SteppedWaits::Kind;
using Instruction = std::vector<std::uint8_t>;

// What the board had seen when a wait began.
struct Seen {
  Wait wait;
  std::size_t instructions;  // decoded so far
  Instruction last;          // the last of them, empty before the first
  std::uint8_t pins;         // the last pin state written
  int terminalDiscards;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  out << s.wait << " after " << s.instructions << " instructions, last";
  for (std::uint8_t b : s.last) out << ' ' << std::hex << int(b) << std::dec;
  return out << ", pins 0x" << std::hex << int(s.pins) << std::dec << ", " << s.terminalDiscards
             << " discards";
}

TEST(UploadWaits, ReachTheClockInOrderBetweenTheStepsTheyPace) {
  TempFolder folder;
  vboard::VirtualBoard board(folder.path());
  UploadSession session(board);
  // Pages 0 and 2 carry data, page 1 is blank.
  session.loadHexText(isp_test::Lines(
      {DataRecord(0x0000, Bytes(16, 1)), DataRecord(0x0100, Bytes(16, 3)), isp_test::kEndRecord}));

  std::vector<Seen> seen;
  session.waits().onWait = [&](const Wait& wait) {
    const auto& instructions = board.instructions();
    Instruction last;
    if (!instructions.empty())
      last.assign(instructions.back().bytes.begin(), instructions.back().bytes.end());
    const std::uint8_t pins = board.pinWrites().empty() ? 0xFF : board.pinWrites().back().value;
    seen.push_back({wait, instructions.size(), last, pins, session.window().terminalDiscards});
  };
  test_support::UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);
  ASSERT_EQ(view.status(), "  ok  ");

  const Instruction enable{0xAC, 0x53, 0x00, 0x00};
  const Instruction erase{0xAC, 0x80, 0x00, 0x00};
  const Instruction writePage0{0x4C, 0x00, 0x00, 0x00};
  const Instruction writePage2{0x4C, 0x00, 0x80, 0x00};
  const Instruction lastRead{0x28, 0x00, 0x87, 0x00};  // the high byte of word 0x87
  constexpr std::size_t kBeforePages = 1 + 3 + 1;      // enable, signature, erase
  constexpr std::size_t kPage = 128 + 1;               // loads and the write
  constexpr std::size_t kReadBack = 1 + 32;            // the low fuse, the file's bytes
  const std::vector<Seen> expected{
      // The lines start with MOSI high, RESET and SCK low.
      {{Kind::kBusy, 50}, 0, {}, 0x80, 0},  // SCK driven low
      {{Kind::kBusy, 50}, 0, {}, 0x80, 0},  // RESET driven low
      {{Kind::kBusy, 50}, 0, {}, 0x88, 0},  // the positive pulse on RESET
      {{Kind::kBusy, 50}, 0, {}, 0x80, 0},  // RESET low again: the chip listens after this
      {{Kind::kBusy, 10}, 1, enable, 0x00, 0},
      {{Kind::kBusy, 10}, kBeforePages, erase, 0x00, 0},
      {{Kind::kSleep, 100}, kBeforePages, erase, 0x00, 0},
      {{Kind::kBusy, 20}, kBeforePages + kPage, writePage0, 0x00, 0},
      {{Kind::kSleep, 20}, kBeforePages + kPage, writePage0, 0x00, 0},
      // Page 1 is blank: nothing sent, nothing waited for.
      {{Kind::kBusy, 20}, kBeforePages + 2 * kPage, writePage2, 0x00, 1},
      {{Kind::kSleep, 20}, kBeforePages + 2 * kPage, writePage2, 0x00, 1},
      // The read-back needs no wait; the target is still held in reset.
      {{Kind::kBusy, 50}, kBeforePages + 2 * kPage + kReadBack, lastRead, 0x00, 2},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(session.window().terminalDiscards, 2);
  // Let go after the last wait, and every wait long enough for the target.
  EXPECT_EQ(board.pinWrites().back().value, 0xC8);
  EXPECT_TRUE(board.targetRunning());
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
}

}  // namespace
