// TORVIK_FTDI names a driver that does not exist: every open fails, and the
// driver names the value for the line that tells the user; nothing falls
// back to a real chip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"
#include "ftdi/ftdi_driver.h"
#include "isp/d2xx_unit.h"
#include "isp/isp_link.h"
#include "tests/isp_link/link_test_support.h"
#include "tests/support/recorded_notes.h"

namespace {

TEST(UnknownDriverChoice, FailsEveryTransferAndNamesTheValueOnce) {
  setenv("TORVIK_FTDI", "serial-cable", 1);
  isp_test::LinkSession session;

  testing::internal::CaptureStderr();
  session.link().driveReset(1);
  session.link().exchangeByte(0xAC);
  std::string said = testing::internal::GetCapturedStderr();

  EXPECT_EQ(said, "") << "the command or the window says it, after the box";
  const auto& boxes = session.window().errorBoxes;
  ASSERT_EQ(boxes.size(), 11u);
  EXPECT_EQ(boxes[0], "FT_Open - Other error ...");
  EXPECT_EQ(boxes[1], "FT_SetBitMode  - Invalid handle...");
  EXPECT_EQ(boxes[5], "FT_Open - Other error ...");
  EXPECT_EQ(boxes[9], "FT_Read - Invalid handle...");
  EXPECT_EQ(session.unit().deviceHandle(), nullptr);
  EXPECT_EQ(session.link().readBackByte(), 0);

  test_support::RecordedNotes notes;
  const auto driver = ftdi::ChooseFtdiDriver({"serial-cable", ""}, notes);
  ftdi::FtHandle handle = nullptr;
  EXPECT_EQ(driver->open(0, &handle), ftdi::FT_OTHER_ERROR);
  EXPECT_EQ(driver->lastOpenFailure().problem, ftdi::OpenProblem::kUnknownDriver);
  EXPECT_EQ(driver->lastOpenFailure().detail, "serial-cable");
}

}  // namespace
