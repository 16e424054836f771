// A reset through the FTDI chip: the target is held, then runs its program
// again from the start, and the lines are left as after programming.
#include "isp/target_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/isp_link/link_test_support.h"

namespace {

TEST(ResetTarget, HoldsTheTargetOnceAndLetsItRunAgain) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  vboard::VirtualBoard board(folder.path());
  session.plugBoard(board);
  ASSERT_TRUE(board.targetRunning()) << "a board at power-up runs its program";
  std::vector<bool> runs;
  // Attached after the power-up check, so the list holds only the changes the reset itself causes.
  board.setRunListener([&runs](bool running) { runs.push_back(running); });

  // Starts false, so the test also fails if the callback is never run.
  bool heldDuring = false;
  EXPECT_TRUE(isp::ResetTarget(
      session.programmer(), [&] { heldDuring = board.targetInReset() && !board.targetRunning(); }));

  EXPECT_TRUE(heldDuring) << "the caller's step runs while the target is held";
  EXPECT_EQ(runs, (std::vector<bool>{false, true})) << "one stop, one start";
  EXPECT_TRUE(board.targetRunning());
  // Stops here on an empty list, since back() below needs at least one write.
  ASSERT_FALSE(board.pinWrites().empty());
  bool resetLow = false;
  // RESET is bit 3 and active low, so one write with 0x08 clear is enough. The final 0xC8 has that
  // bit set again, which releases the target.
  for (const auto& write : board.pinWrites()) resetLow |= (write.value & 0x08) == 0;
  EXPECT_TRUE(resetLow) << "RESET went low";
  EXPECT_EQ(board.pinWrites().back().value, 0xC8) << "the idle lines of a released link";
  EXPECT_TRUE(board.instructions().empty()) << "no programming instruction";
  EXPECT_TRUE(board.violations().empty()) << board.violations().front();
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

// Called without a step to run while held. Comparing the whole list demands a single box, so a
// failed open must not be reported a second time further up.
TEST(ResetTarget, WithoutABoardSaysWhyOnce) {
  isp_test::TempFolder folder;
  isp_test::LinkSession session;
  vboard::VirtualBoard gone(folder.path(), {.noBoard = true});
  session.plugBoard(gone);
  EXPECT_FALSE(isp::ResetTarget(session.programmer()));
  EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{"FT_Open - Device not found..."});
}

}  // namespace
