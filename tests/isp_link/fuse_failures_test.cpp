// Fuse commands that fail: a deaf target, a wrong echo, a board that is not
// there or goes away, and an answer that never came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isp/fuse_presets.h"
#include "isp/isp_link.h"
#include "isp/programming_mode.h"
#include "tests/isp_link/link_test_support.h"

namespace {

using isp_test::LinkSession;
using isp_test::ScriptedChip;
using isp_test::TempFolder;

class FuseCommand : public ::testing::Test {
 protected:
  TempFolder folder;
  LinkSession session;
};

bool AnyFuseWrite(const vboard::VirtualBoard& board) {
  for (const auto& instruction : board.instructions()) {
    if (instruction.bytes[0] == 0xAC &&
        (instruction.bytes[1] == 0xA8 || instruction.bytes[1] == 0xA0)) {
      return true;
    }
  }
  return false;
}

TEST_F(FuseCommand, SilentTargetGetsNoFuseInstructionAndIsStillReleased) {
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.silentTarget = true});
  session.plugBoard(board);
  const std::uint8_t lowBefore = board.fuseLow();
  const std::uint8_t highBefore = board.fuseHigh();

  EXPECT_FALSE(isp::WriteFuses(session.programmer(), isp::kPresetBootloader));

  EXPECT_FALSE(AnyFuseWrite(board));
  EXPECT_EQ(board.fuseLow(), lowBefore);
  EXPECT_EQ(board.fuseHigh(), highBefore);
  EXPECT_EQ(board.pinWrites().back().value, 0xC8);
  EXPECT_EQ(board.bitMode(), ftdi::kBitModeReset);
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

TEST_F(FuseCommand, WrongHighFuseEchoStillSendsBothWritesButFails) {
  ScriptedChip chip;
  // Answers per exchange: Programming Enable echoes 0x53 on its third byte,
  // Write Fuse High bits answers 0x00 where 0xA8 belongs.
  chip.answers = {0xFF, 0xAC, 0x53, 0x00, 0xFF, 0xAC, 0x00};
  session.plug(&chip);

  EXPECT_FALSE(isp::WriteFuses(session.programmer(), isp::kPresetInternal8MHz));

  EXPECT_EQ(chip.sent, (std::vector<std::uint8_t>{0xAC, 0x53, 0x00, 0x00, 0xAC, 0xA8, 0xDF, 0xDF,
                                                  0xAC, 0xA0, 0xA4, 0xA4}));
  ASSERT_FALSE(chip.writes.empty());
  EXPECT_EQ(chip.writes.back(), std::vector<std::uint8_t>{0xC8});
  EXPECT_EQ(chip.calls.back().name, "close");
  EXPECT_EQ(chip.calls[chip.calls.size() - 2].b, ftdi::kBitModeReset);
}

// The fault this guards against: the second exchange's samples (0x53 here)
// still lie in the read buffer when the third read delivers nothing, and a
// decoder that reused them would think a dead board had answered.
TEST_F(FuseCommand, AMissingEnableEchoIsNotTakenFromTheExchangeBefore) {
  ScriptedChip chip;
  chip.answers = {0xFF, 0x53, -1};
  session.plug(&chip);

  EXPECT_FALSE(isp::EnterProgramming(session.programmer()));
  EXPECT_EQ(chip.sent, (std::vector<std::uint8_t>{0xAC, 0x53, 0x00}));
  EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{"FT_Read - General IO error..."});
}

TEST_F(FuseCommand, ASecondCommandStartsItsResetPulseFromTheReleasedLines) {
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);
  ASSERT_TRUE(isp::WriteFuses(session.programmer(), isp::kPresetInternal8MHz));
  board.clearRecords();

  EXPECT_TRUE(isp::WriteFuses(session.programmer(), isp::kPresetBootloader));

  std::vector<std::uint8_t> single = isp_test::SingleStateWrites(board);
  ASSERT_GE(single.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(single.begin(), single.begin() + 4),
            (std::vector<std::uint8_t>{0x88, 0x80, 0x88, 0x80}));
  EXPECT_EQ(board.fuseHigh(), 0xDA);
  EXPECT_EQ(board.fuseLow(), 0xBF);
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
}

TEST_F(FuseCommand, NoBoardShowsOneBoxAndTouchesNothingMore) {
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.noBoard = true});
  session.plugBoard(board);

  EXPECT_FALSE(isp::WriteFuses(session.programmer(), isp::kPresetExternalCrystal));

  // The first open fails: its box, then nothing (the chip never opened, so
  // there is nothing to release either).
  EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{"FT_Open - Device not found..."});
  EXPECT_EQ(board.calls().size(), 1u);
  EXPECT_EQ(session.window().pumps, 1);
}

// Every fuse preset against a board that fails at some point: at most one
// box, the result "Fehler", and no fuse byte left half written.
struct FuseFault {
  const char* name;
  vboard::BoardFaults faults;
  bool box;  // a chip call failed
};

class FuseCommandFaults : public ::testing::TestWithParam<FuseFault> {
 protected:
  TempFolder folder;
  LinkSession session;
};

TEST_P(FuseCommandFaults, OneBoxAtMostAndNeverOk) {
  const FuseFault& fault = GetParam();
  for (isp::FusePreset preset :
       {isp::kPresetExternalCrystal, isp::kPresetInternal8MHz, isp::kPresetBootloader}) {
    SCOPED_TRACE(static_cast<int>(preset.low) + 256 * preset.high);
    TempFolder nvm;
    vboard::VirtualBoard board(nvm.path(), fault.faults);
    session.window().errorBoxes.clear();
    session.plugBoard(board);

    EXPECT_FALSE(isp::WriteFuses(session.programmer(), preset));

    const auto& boxes = session.window().errorBoxes;
    if (fault.box) {
      EXPECT_EQ(boxes, std::vector<std::string>{"FT_Open - Device not found..."});
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // Each fuse byte is the factory's or the preset's, never something between.
    EXPECT_TRUE(board.fuseHigh() == 0x99 || board.fuseHigh() == preset.high);
    EXPECT_TRUE(board.fuseLow() == 0xE1 || board.fuseLow() == preset.low);
    session.plug(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FuseCommandFaults,
    ::testing::Values(FuseFault{"NoBoard", {.noBoard = true}, true},
                      FuseFault{"SilentTarget", {.silentTarget = true}, false},
                      FuseFault{"GoneAfterTheFirstDrive", {.unplugAfterTransfers = 1}, true},
                      FuseFault{"GoneDuringEnable", {.unplugAfterTransfers = 5}, true},
                      FuseFault{"GoneBeforeTheHighFuse", {.unplugAfterTransfers = 9}, true},
                      FuseFault{"GoneBetweenTheFuses", {.unplugAfterTransfers = 12}, true},
                      FuseFault{"GoneWhileReleasing", {.unplugAfterTransfers = 16}, true}),
    [](const ::testing::TestParamInfo<FuseFault>& info) { return std::string(info.param.name); });

TEST_F(FuseCommand, BoardGoneMidwayFailsAndStillEnds) {
  // Gone after the reset pulse and the first exchange of Programming Enable.
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.unplugAfterTransfers = 5});
  session.plugBoard(board);
  const std::uint8_t highBefore = board.fuseHigh();

  EXPECT_FALSE(isp::WriteFuses(session.programmer(), isp::kPresetBootloader));
  EXPECT_FALSE(AnyFuseWrite(board));
  EXPECT_EQ(board.fuseHigh(), highBefore);
  ASSERT_FALSE(session.window().errorBoxes.empty());
  EXPECT_EQ(session.window().errorBoxes.front(), "FT_Open - Device not found...");
}

}  // namespace
