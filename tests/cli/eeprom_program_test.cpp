// A program that reads its EEPROM shows on the board's port what torvik
// wrote there: the device runs the flashed program on simavr with the
// board's EEPROM, unpaced. The program (tests/support/eeprom_echo.c) sends
// "EEPROM: " and its EEPROM's text at every reset.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/device_board_at_8mhz.h"
#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::RunTool;
using test_support::ToolRun;

class EepromProgram : public cli_test::DeviceBoardAt8MHz {
 protected:
  // What the program says after a reset.
  ToolRun heardAfterReset(const std::string& text) {
    return torvik({"monitor", "--reset", "--for", "60", "--expect", text});
  }
};

TEST_F(EepromProgram, ShowsTheTextItsElfFileAndThenEepromWriteGaveIt) {
  const ToolRun flashed = torvik({"flash", ECHO_ELF});
  ASSERT_EQ(flashed.status, 0) << flashed.err;
  const ToolRun first = heardAfterReset("EEPROM: Hallo aus dem EEPROM");
  EXPECT_EQ(first.status, 0) << first.err;

  // "Neu: 42" and its terminating zero, over the text the ELF file put there.
  const std::string eep = (config_.path() / "neu.eep").string();
  std::ofstream(eep, std::ios::binary) << ":080000004E65753A2034320010\r\n:00000001FF\r\n";
  const ToolRun written = torvik({"eeprom", "write", eep});
  ASSERT_EQ(written.status, 0) << written.err;
  const ToolRun second = heardAfterReset("EEPROM: Neu: 42");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.find("Hallo"), std::string::npos) << second.out;
}

}  // namespace
