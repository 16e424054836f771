// The board tool's commands with TORVIK_FTDI=libftdi: the link, the real
// libftdi1 and the emulated FT232R, with the board model behind it. What
// reached the target is compared with what the same command leaves through
// the board model's own chip calls, the ones the `virtual` driver forwards.
// TORVIK_FTDI_DEVICE names the second of two boards, so the first must stay
// untouched.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/fuse_presets.h"
#include "isp/isp_link.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/isp_link/link_test_support.h"
#include "tests/usb/emulated_chip.h"

namespace {

// Read when a session's programmer is made, as the program reads it at start.
const bool kDriverChosen = [] {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  ::setenv("TORVIK_FTDI_DEVICE", "VB000002", 1);
  return true;
}();

using isp_test::TempFolder;
using test_support::ProgrammerSession;
using usb_test::EmulatedChips;

struct Pin {
  std::uint8_t value;
  std::uint8_t mode;
  std::uint32_t rate;
  bool operator==(const Pin&) const = default;
};

std::vector<Pin> PinStream(const vboard::VirtualBoard& board) {
  std::vector<Pin> pins;
  for (const vboard::PinWrite& w : board.pinWrites()) pins.push_back({w.value, w.mode, w.rate});
  return pins;
}

std::set<std::uint32_t> RatesIn(const vboard::VirtualBoard& board) {
  std::set<std::uint32_t> rates;
  for (const vboard::PinWrite& w : board.pinWrites()) rates.insert(w.rate);
  return rates;
}

// The decoy board and the kernel driver's state after a command: ftdi_sio is
// back on the chosen chip, taken and given back once, and the other chip was
// never touched.
void ExpectOneClaimOnTheChosenChip(EmulatedChips& bus, int commands) {
  EXPECT_TRUE(bus.chip(1).kernelDriverBound());
  EXPECT_EQ(bus.chip(1).kernelDetaches(), commands);
  EXPECT_EQ(bus.chip(1).kernelAttaches(), commands);
  EXPECT_EQ(bus.chip(0).kernelDetaches(), 0);
  EXPECT_TRUE(bus.board(0).pinWrites().empty());
}

struct PresetCase {
  const char* caption;
  isp::FusePreset preset;
};

class FusePresetThroughLibftdi : public ::testing::TestWithParam<PresetCase> {};

TEST_P(FusePresetThroughLibftdi, ReachesTheTargetExactlyAsThroughTheBoardModel) {
  ASSERT_TRUE(kDriverChosen);
  const isp::FusePreset preset = GetParam().preset;
  TempFolder referenceFolder;
  vboard::VirtualBoard reference(referenceFolder.path());
  {
    ProgrammerSession session;
    session.plugBoard(reference);
    ASSERT_TRUE(isp::WriteFuses(session.programmer(), preset));
  }

  EmulatedChips bus({"VB000001", "VB000002"});
  ProgrammerSession session;
  bus.board(1).setWallClock(session.waits().wallClock());
  EXPECT_TRUE(isp::WriteFuses(session.programmer(), preset));

  vboard::VirtualBoard& board = bus.board(1);
  EXPECT_EQ(board.fuseHigh(), preset.high);
  EXPECT_EQ(board.fuseLow(), preset.low);
  EXPECT_EQ(isp_test::InstructionBytes(board), isp_test::InstructionBytes(reference));
  for (const auto& instruction : board.instructions()) EXPECT_FALSE(instruction.ignoredBusy);
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
  // Every byte on the pins, its mode and the pace the chip decoded from its
  // divisor: the chunking, the read-back alignment and the factor of 4.
  EXPECT_TRUE(PinStream(board) == PinStream(reference));
  EXPECT_EQ(RatesIn(board), std::set<std::uint32_t>{9600});
  EXPECT_TRUE(board.targetRunning());
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
  ExpectOneClaimOnTheChosenChip(bus, 1);
  EXPECT_EQ(bus.board(0).fuseHigh(), 0x99);  // factory state
}

INSTANTIATE_TEST_SUITE_P(ThreePresets, FusePresetThroughLibftdi,
                         ::testing::Values(PresetCase{"ExternerQuarz", isp::kPresetExternalCrystal},
                                           PresetCase{"InternerOszillator8MHz",
                                                      isp::kPresetInternal8MHz},
                                           PresetCase{"Bootloader0x3C00", isp::kPresetBootloader}),
                         [](const ::testing::TestParamInfo<PresetCase>& info) {
                           return std::string(info.param.caption);
                         });

std::string TwoPages() {
  using isp_test::Bytes;
  using isp_test::DataRecord;
  return isp_test::Lines({DataRecord(0x0000, Bytes(16, 0x10)), DataRecord(0x0090, Bytes(3, 0xE0)),
                          DataRecord(0x00FF, {0x5C}), isp_test::kEndRecord});
}

TEST(UploadThroughLibftdi, TwoPagesReachTheFlashExactlyAsThroughTheBoardModel) {
  ASSERT_TRUE(kDriverChosen);
  TempFolder referenceFolder;
  vboard::VirtualBoard reference(referenceFolder.path());
  isp_test::UploadRecorder referenceView;
  {
    isp_test::UploadSession session(reference);
    session.loadHexText(TwoPages());
    isp::ProgramFlash(session.programmer(), referenceView);
    ASSERT_EQ(referenceView.statusTexts.back(), "  ok  ");
  }

  EmulatedChips bus({"VB000001", "VB000002"});
  // The same session with nothing plugged in: the driver TORVIK_FTDI chose
  // reaches the emulated chips.
  isp_test::UploadSession session(reference);
  session.plug(nullptr);
  bus.board(1).setWallClock(session.waits().wallClock());
  session.loadHexText(TwoPages());
  isp_test::UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  vboard::VirtualBoard& board = bus.board(1);
  EXPECT_EQ(view.statusTexts, referenceView.statusTexts);
  EXPECT_TRUE(isp_test::BoardFlashBytes(board) == session.flashImageBytes());
  EXPECT_EQ(isp_test::DecodedInstructions(board), isp_test::DecodedInstructions(reference));
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
  EXPECT_TRUE(PinStream(board) == PinStream(reference));
  // Exchanges, pages, and the read-back at the factory 1 MHz clock's rate,
  // which the chip makes exactly, so the libftdi path's divisor decodes to it.
  EXPECT_EQ(RatesIn(board), (std::set<std::uint32_t>{9600, 38400, 15625}));
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
  ExpectOneClaimOnTheChosenChip(bus, 1);
}

struct FaultCase {
  const char* caption;
  void (*arrange)(EmulatedChips&);
  const char* firstBox;  // the only box: the command stops at its first failed call
};

class FuseCommandFault : public ::testing::TestWithParam<FaultCase> {};

// The command fails with the box a user of the board knows, does not hang,
// gives ftdi_sio back to a chip that is still there, and once the fault is
// gone the same program's next command works.
TEST_P(FuseCommandFault, FailsWithItsBoxAndTheNextCommandWorks) {
  ASSERT_TRUE(kDriverChosen);
  EmulatedChips bus({"VB000001", "VB000002"});
  GetParam().arrange(bus);
  ProgrammerSession session;
  bus.board(1).setWallClock(session.waits().wallClock());
  {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(isp::WriteFuses(session.programmer(), isp::kPresetInternal8MHz));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{GetParam().firstBox});
  }
  EXPECT_EQ(bus.board(1).fuseLow(), 0xE1);  // factory state: no fuse was written
  if (bus.chip(1).present()) {
    // Given back to ftdi_sio, and taken at most once.
    EXPECT_TRUE(bus.chip(1).kernelDriverBound());
    EXPECT_LE(bus.chip(1).kernelDetaches(), 1);
    EXPECT_EQ(bus.chip(1).kernelAttaches(), bus.chip(1).kernelDetaches());
  }

  bus.chip(1).plugIn();
  session.window().errorBoxes.clear();
  EXPECT_TRUE(isp::WriteFuses(session.programmer(), isp::kPresetInternal8MHz));
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
  EXPECT_EQ(bus.board(1).fuseLow(), isp::kPresetInternal8MHz.low);
  EXPECT_TRUE(bus.chip(1).kernelDriverBound());
  EXPECT_EQ(bus.chip(1).kernelDetaches(), bus.chip(1).kernelAttaches());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FuseCommandFault,
    ::testing::Values(
        FaultCase{"NotPluggedIn", [](EmulatedChips& bus) { bus.chip(1).unplug(); },
                  "FT_Open - Device not found..."},
        FaultCase{"NoPermission",
                  [](EmulatedChips& bus) { bus.chip(1).faults().accessDenied = true; },
                  "FT_Open - Device not opened..."},
        FaultCase{"HeldByAnotherProgram",
                  [](EmulatedChips& bus) { bus.chip(1).faults().claimBusy = true; },
                  "FT_Open - Device not opened..."},
        // The fourth line drive of entering programming mode meets a board
        // that has gone.
        FaultCase{"UnpluggedMidCommand",
                  [](EmulatedChips& bus) { bus.chip(1).faults().unplugAfterBulk = 3; },
                  "FT_Write - General IO error..."},
        // Half the samples of Programming Enable's first exchange are lost.
        FaultCase{"ShortBulkIn",
                  [](EmulatedChips& bus) { bus.chip(1).faults().shortNextBulkIn = true; },
                  "FT_Write - General IO error..."}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      return std::string(info.param.caption);
    });

}  // namespace
