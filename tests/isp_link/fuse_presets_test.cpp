// Each fuse preset, written into a virtual ATmega32 from its factory state.
#include "isp/fuse_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isp/isp_link.h"
#include "tests/isp_link/link_test_support.h"
#include "virtualboard/target_memory.h"

namespace {

struct PresetCase {
  const char* caption;
  isp::FusePreset preset;
};

class FusePresetOnVirtualBoard : public ::testing::TestWithParam<PresetCase> {};

TEST_P(FusePresetOnVirtualBoard, EndsWithTheTargetsFusesEqualToThePreset) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);
  const isp::FusePreset preset = GetParam().preset;

  EXPECT_TRUE(isp::WriteFuses(session.programmer(), preset));

  EXPECT_EQ(board.fuseHigh(), preset.high);
  EXPECT_EQ(board.fuseLow(), preset.low);
  // The writes, then the fuses read back (low, high, lock).
  const std::vector<std::uint8_t> expected = {0xAC, 0x53, 0x00,        0x00,         //
                                              0xAC, 0xA8, preset.high, preset.high,  //
                                              0xAC, 0xA0, preset.low,  preset.low,   //
                                              0x50, 0x00, 0x00,        0x00,         //
                                              0x58, 0x08, 0x00,        0x00,         //
                                              0x58, 0x00, 0x00,        0x00};
  EXPECT_EQ(isp_test::InstructionBytes(board), expected);
  for (const auto& instruction : board.instructions()) EXPECT_FALSE(instruction.ignoredBusy);
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();

  // Reset pulse from the start state, then the three lines high at the end.
  std::vector<std::uint8_t> single = isp_test::SingleStateWrites(board);
  ASSERT_EQ(single.size(), 7u);
  EXPECT_EQ(std::vector<std::uint8_t>(single.begin(), single.begin() + 4),
            (std::vector<std::uint8_t>{0x80, 0x80, 0x88, 0x80}));
  EXPECT_EQ(board.pinWrites().back().value, 0xC8);
  ASSERT_FALSE(board.calls().empty());
  const auto& lastMode = board.calls()[board.calls().size() - 2];
  EXPECT_EQ(lastMode.name, "setBitMode");
  EXPECT_EQ(lastMode.b, ftdi::kBitModeReset);
  EXPECT_TRUE(board.targetRunning());

  EXPECT_TRUE(session.window().errorBoxes.empty());
  EXPECT_EQ(session.window().pumps, 2);
}

// SPIEN unprogrammed would turn the serial interface off for good, as far as
// this tool goes: each preset leaves it programmed, and the chip takes the
// next command as before.
TEST_P(FusePresetOnVirtualBoard, LeavesSpienProgrammedSoTheChipTakesTheNextCommand) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);
  const isp::FusePreset preset = GetParam().preset;
  EXPECT_EQ(preset.high & vboard::kFuseHighSpien, 0);

  ASSERT_TRUE(isp::WriteFuses(session.programmer(), preset));
  EXPECT_EQ(board.fuseHigh() & vboard::kFuseHighSpien, 0);
  // A second write needs the chip to answer Programming Enable again.
  EXPECT_TRUE(isp::WriteFuses(session.programmer(), preset));
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(ThreePresets, FusePresetOnVirtualBoard,
                         ::testing::Values(PresetCase{"ExternerQuarz", isp::kPresetExternalCrystal},
                                           PresetCase{"InternerOszillator8MHz",
                                                      isp::kPresetInternal8MHz},
                                           PresetCase{"Bootloader0x3C00", isp::kPresetBootloader}),
                         [](const ::testing::TestParamInfo<PresetCase>& info) {
                           return std::string(info.param.caption);
                         });

TEST(FusePresetValues, MatchTheButtons) {
  EXPECT_EQ(isp::kPresetExternalCrystal.high, 0xDF);
  EXPECT_EQ(isp::kPresetExternalCrystal.low, 0xBF);
  EXPECT_EQ(isp::kPresetInternal8MHz.high, 0xDF);
  EXPECT_EQ(isp::kPresetInternal8MHz.low, 0xA4);
  EXPECT_EQ(isp::kPresetBootloader.high, 0xDA);
  EXPECT_EQ(isp::kPresetBootloader.low, 0xBF);
}

}  // namespace
