// A virtual-board device process of the test's own on a fresh board folder,
// its fuses set to the 8 MHz internal oscillator the test firmware is built
// for, and the `torvik` program as a user runs it on it: TORVIK_FTDI=virtual,
// no display, no ports.conf and no TORVIK.ini of the user's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace cli_test {

class DeviceBoardAt8MHz : public testing::Test {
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

  test_support::ToolRun torvik(const std::vector<std::string>& args) {
    return test_support::RunTool(TORVIK_EXE, args);
  }

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder config_;
  std::optional<test_support::DeviceProcess> device_;
};

}  // namespace cli_test
