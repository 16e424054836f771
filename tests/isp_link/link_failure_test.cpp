// A link that meets a failing chip: every failed call is shown, the transfer
// goes on with its next call, and a missing answer never passes for an old one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isp/d2xx_unit.h"
#include "isp/isp_link.h"
#include "tests/isp_link/link_test_support.h"

namespace {

using isp_test::LinkSession;
using isp_test::ScriptedChip;
using isp_test::TempFolder;

TEST(LinkWithoutBoard, EveryCallOfTheTransferIsMadeAndShown) {
  TempFolder folder;
  LinkSession session;
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.noBoard = true});
  isp::SetFtdiDriver(&board.driver());

  isp::ExchangeByte(0xAC);

  std::vector<std::string> names;
  for (const auto& call : board.calls()) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"open", "setBitMode", "setBaudRate", "write", "read",
                                             "close"}));
  EXPECT_EQ(session.window().errorBoxes, (std::vector<std::string>{
                                             "FT_Open - Device not found...",
                                             "FT_SetBitMode  - Invalid handle...",
                                             "FT_SetBaudRate - Invalid handle...",
                                             "FT_Write - Invalid handle...",
                                             "FT_Read - Invalid handle...",
                                             "FT_Close - Invalid handle...",
                                         }));
  EXPECT_TRUE(board.pinWrites().empty());
  EXPECT_EQ(isp::ReadBackByte, 0);
  EXPECT_EQ(isp::DeviceHandle, nullptr);
  EXPECT_TRUE(isp::AnyCallFailed());
}

TEST(LinkWithoutBoard, DrivesAndReleaseAreEachShownInFull) {
  TempFolder folder;
  LinkSession session;
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.noBoard = true});
  isp::SetFtdiDriver(&board.driver());

  isp::DriveReset(1);
  isp::ReleaseLink();
  EXPECT_EQ(session.window().errorBoxes, (std::vector<std::string>{
                                             "FT_Open - Device not found...",
                                             "FT_SetBitMode  - Invalid handle...",
                                             "FT_SetBaudRate - Invalid handle...",
                                             "FT_Write - Invalid handle...",
                                             "FT_Close - Invalid handle...",
                                             "FT_Open - Device not found...",
                                             "FT_SetBitMode  - Invalid handle...",
                                             "FT_Close - Invalid handle...",
                                         }));
  // The pin image still follows the commands, as it would with a board.
  EXPECT_EQ(isp::PinImage, 0x88);
}

TEST(LinkWithFailingReads, AFailedReadNeverDecodesTheEarlierAnswer) {
  LinkSession session;
  ScriptedChip chip;
  chip.answers = {0x53, -1};
  isp::SetFtdiDriver(&chip);

  isp::ExchangeByte(0x53);
  ASSERT_EQ(isp::ReadBackByte, 0x53);
  isp::ClearFailedCalls();

  isp::ExchangeByte(0x00);
  EXPECT_EQ(isp::ReadBackByte, 0x00);
  EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{"FT_Read - General IO error..."});
  EXPECT_TRUE(isp::AnyCallFailed());
  EXPECT_EQ(chip.calls.back().name, "close");
}

TEST(LinkWithFailingReads, SamplesNotDeliveredCountAsZero) {
  LinkSession session;
  ScriptedChip chip;
  chip.answers = {0x53, 0xFF};
  isp::SetFtdiDriver(&chip);
  isp::ExchangeByte(0x00);
  ASSERT_EQ(isp::ReadBackByte, 0x53);

  // Ten samples arrive: those of the first three bits (positions 3, 6, 9).
  chip.shortReadTo = 10;
  isp::ExchangeByte(0x00);
  EXPECT_EQ(isp::ReadBackByte, 0xE0);
}

TEST(LinkWithFailingReads, ShortWritesAndReadsAreRemembered) {
  LinkSession session;
  ScriptedChip chip;
  isp::SetFtdiDriver(&chip);
  isp::DriveReset(0);
  EXPECT_FALSE(isp::AnyCallFailed());

  chip.answers = {0x12};
  chip.shortReadTo = 24;
  isp::ExchangeByte(0x00);
  EXPECT_TRUE(isp::AnyCallFailed());
  isp::ClearFailedCalls();
  EXPECT_FALSE(isp::AnyCallFailed());
}

}  // namespace
