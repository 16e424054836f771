// torvik monitor on the virtual board's device process, as the README's
// section on trying firmware without a board runs it: no COM port named, no
// SERVA_COMn set; the device says where its port is. The device runs its
// program unpaced, so that the demo's greeting, every three seconds of the
// chip's time, comes many times within any listening time a monitor here
// is given.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/tool_run.h"
#include "tests/support/device_process.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_folder.h"

namespace {

using cli_test::RunTool;
using cli_test::ToolRun;

class MonitorOnTheBoard : public testing::Test {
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

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder config_;
  std::optional<test_support::DeviceProcess> device_;
};

TEST_F(MonitorOnTheBoard, HearsTheDemoAtItsRateAndNotAtAnother) {
  const ToolRun flashed = torvik({"flash", DEMO_HEX});
  ASSERT_EQ(flashed.status, 0) << flashed.err;

  // The demo greets every three seconds until it hears a byte.
  const ToolRun heard = torvik({"monitor", "--for", "60", "--expect", "Hallo von TORVIK"});
  EXPECT_EQ(heard.status, 0) << heard.err;
  EXPECT_NE(heard.out.find("Hallo von TORVIK"), std::string::npos) << heard.out;
  EXPECT_NE(heard.err.find(device_->comPort() + ", 9600 Baud"), std::string::npos)
      << "the device's own port: " << heard.err;

  const ToolRun garbled =
      torvik({"monitor", "--baud", "19200", "--for", "7", "--expect", "Hallo von TORVIK"});
  EXPECT_EQ(garbled.status, 1) << garbled.err;
  EXPECT_NE(garbled.err.find("Fehler: nicht empfangen: \"Hallo von TORVIK\""), std::string::npos)
      << garbled.err;
}

TEST_F(MonitorOnTheBoard, ResetHearsAProgramThatGreetsOnceFromItsStart) {
  // Its one greeting goes out when the upload lets the chip go; a monitor
  // opened once it has gone hears nothing of it. The test's own terminal on
  // the port hears it go.
  test_support::PtyPeer heardItGo(device_->comPort(), 9600);
  ASSERT_TRUE(heardItGo.ok());
  const ToolRun flashed = torvik({"flash", GREET_ONCE_HEX});
  ASSERT_EQ(flashed.status, 0) << flashed.err;
  const std::string greeting = "Einmal: Hallo von TORVIK\r\n";
  ASSERT_NE(
      test_support::Text(heardItGo.readUntil(greeting, std::chrono::seconds(60))).find(greeting),
      std::string::npos);
  heardItGo.hangUp();
  const ToolRun late = torvik({"monitor", "--for", "2", "--expect", "Einmal"});
  EXPECT_EQ(late.status, 1) << late.out;
  EXPECT_NE(late.err.find("Fehler: nicht empfangen: \"Einmal\""), std::string::npos) << late.err;

  const ToolRun reset =
      torvik({"monitor", "--reset", "--for", "60", "--expect", "Einmal: Hallo von TORVIK"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_NE(reset.out.find("Einmal: Hallo von TORVIK"), std::string::npos) << reset.out;
}

// A virtual board started anew serves its port on another pseudo-terminal:
// the monitor that lost the old one asks the device again, gives its COM
// number to the new port and opens that.
TEST_F(MonitorOnTheBoard, ABoardStartedAnewIsFoundOnItsNewPort) {
  const std::string before = device_->comPort();
  // Holds the old port's line open to the end, so that its number stays
  // taken (the node goes with the device) and the new port gets another.
  test_support::PtyPeer oldLine(before, 9600);
  ASSERT_TRUE(oldLine.ok());
  cli_test::StartedTool tool(TORVIK_EXE, {"monitor", "--for", "600"}, "");
  ASSERT_TRUE(tool.started());
  EXPECT_NE(tool.waitForErr("Baud").find(before + ", 9600 Baud"), std::string::npos);

  const int stopped = device_->stop();
  EXPECT_TRUE(WIFEXITED(stopped) && WEXITSTATUS(stopped) == 0) << stopped;
  EXPECT_NE(tool.waitForErr("verloren").find("Verbindung zu " + before + " verloren"),
            std::string::npos);
  device_.emplace(VIRTUAL_BOARD_EXE, "COM port: ", std::vector<std::string>{"--unpaced"});
  ASSERT_TRUE(device_->started());
  const std::string after = device_->comPort();
  ASSERT_NE(after, before);
  EXPECT_NE(tool.waitForErr("wieder verbunden").find(": " + after + " wieder verbunden"),
            std::string::npos);

  tool.signal(SIGINT);
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 130) << run.err;
}

}  // namespace
