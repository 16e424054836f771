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

// Drives the link directly, below the fuse commands, against a board that is absent, a read that
// fails and reads that come back short. The virtual board records the calls even when it refuses
// them, while the scripted chip gives chosen answers, with -1 for a read that fails. Failures show
// up in two places: as boxes in the window and as a flag in the unit, which stays set until
// clearFailedCalls.
TEST(LinkWithoutBoard, EveryCallOfTheTransferIsMadeAndShown) {
  TempFolder folder;
  LinkSession session;
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.noBoard = true});
  session.plugBoard(board);

  session.link().exchangeByte(0xAC);

  std::vector<std::string> names;
  for (const auto& call : board.calls()) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"open", "setBitMode", "setBaudRate", "write", "read",
                                             "close"}));
  // Only the open reports the absent device; the later calls run on the null handle and each gets
  // its own box. The texts are compared exactly, including the two spaces after FT_SetBitMode.
  EXPECT_EQ(session.window().errorBoxes, (std::vector<std::string>{
                                             "FT_Open - Device not found...",
                                             "FT_SetBitMode  - Invalid handle...",
                                             "FT_SetBaudRate - Invalid handle...",
                                             "FT_Write - Invalid handle...",
                                             "FT_Read - Invalid handle...",
                                             "FT_Close - Invalid handle...",
                                         }));
  EXPECT_TRUE(board.pinWrites().empty());
  EXPECT_EQ(session.link().readBackByte(), 0);
  EXPECT_EQ(session.unit().deviceHandle(), nullptr);
  EXPECT_TRUE(session.unit().anyCallFailed());
}

// A drive makes five calls and the release three, as the release sets neither a baud rate nor
// pins. Each opens the chip anew, so the open box appears twice.
TEST(LinkWithoutBoard, DrivesAndReleaseAreEachShownInFull) {
  TempFolder folder;
  LinkSession session;
  vboard::VirtualBoard board(folder.path(), vboard::BoardFaults{.noBoard = true});
  session.plugBoard(board);

  session.link().driveReset(1);
  session.link().releaseLink();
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
  EXPECT_EQ(session.link().pinImage(), 0x88);
}

TEST(LinkWithFailingReads, AFailedReadNeverDecodesTheEarlierAnswer) {
  LinkSession session;
  ScriptedChip chip;
  chip.answers = {0x53, -1};
  session.plug(&chip);

  session.link().exchangeByte(0x53);
  // This proves that the samples of 0x53 really were in the buffer; without it, the 0x00 expected
  // below would show nothing.
  ASSERT_EQ(session.link().readBackByte(), 0x53);
  // Starting from a cleared flag, the check at the end can only see a failure of the second
  // exchange.
  session.unit().clearFailedCalls();

  session.link().exchangeByte(0x00);
  EXPECT_EQ(session.link().readBackByte(), 0x00);
  EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{"FT_Read - General IO error..."});
  EXPECT_TRUE(session.unit().anyCallFailed());
  EXPECT_EQ(chip.calls.back().name, "close");
}

TEST(LinkWithFailingReads, SamplesNotDeliveredCountAsZero) {
  LinkSession session;
  ScriptedChip chip;
  chip.answers = {0x53, 0xFF};
  session.plug(&chip);
  session.link().exchangeByte(0x00);
  ASSERT_EQ(session.link().readBackByte(), 0x53);

  // Ten samples arrive: those of the first three bits (positions 3, 6, 9).
  chip.shortReadTo = 10;
  session.link().exchangeByte(0x00);
  // The chip answers 0xFF, but only its top three bits arrive: 1110 0000 is 0xE0. Had the last
  // five bits come from the 0x53 still in the buffer, the result would be 0xF3.
  EXPECT_EQ(session.link().readBackByte(), 0xE0);
}

TEST(LinkWithFailingReads, ShortWritesAndReadsAreRemembered) {
  LinkSession session;
  ScriptedChip chip;
  session.plug(&chip);
  session.link().driveReset(0);
  EXPECT_FALSE(session.unit().anyCallFailed());

  chip.answers = {0x12};
  // An exchange reads 25 samples, so 24 is short by just one, the sample of the last bit, and must
  // still count as a failed call.
  chip.shortReadTo = 24;
  session.link().exchangeByte(0x00);
  EXPECT_TRUE(session.unit().anyCallFailed());
  session.unit().clearFailedCalls();
  EXPECT_FALSE(session.unit().anyCallFailed());
}

}  // namespace
