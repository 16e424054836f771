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

#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::RunTool;
using test_support::ToolRun;

class EepromProgram : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", board_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);  // no ports.conf of the user's
    ::setenv("TORVIK_FTDI", "virtual", 1);
    for (int n = 1; n <= 9; ++n) ::unsetenv(("SERVA_COM" + std::to_string(n)).c_str());
    ::unsetenv("DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ASSERT_EQ(::chdir(config_.path().c_str()), 0) << "no TORVIK.ini";
    device_.emplace(VIRTUAL_BOARD_EXE, "COM port: ", std::vector<std::string>{"--unpaced"});
    ASSERT_TRUE(device_->started());
    ASSERT_EQ(torvik({"fuses", "intern8"}).status, 0) << "8 MHz, as the firmware is built for";
  }

  ToolRun torvik(const std::vector<std::string>& args) { return RunTool(TORVIK_EXE, args); }
  // What the program says after a reset.
  ToolRun heardAfterReset(const std::string& text) {
    return torvik({"monitor", "--reset", "--for", "60", "--expect", text});
  }

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder config_;
  std::optional<test_support::DeviceProcess> device_;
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
