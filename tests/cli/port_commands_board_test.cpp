// torvik monitor on the virtual board's device process, as the README's
// section on trying firmware without a board runs it: no COM port named, no
// SERVA_COMn set; the device says where its port is. The device runs its
// program unpaced, so that the demo's greeting, every three seconds of the
// chip's time, comes many times within any listening time a monitor here
// is given.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/remote/remote_ftdi_driver.h"
#include "tests/cli/device_board_at_8mhz.h"
#include "tests/cli/reused_pty.h"
#include "tests/cli/silent_device.h"
#include "tests/support/device_process.h"
#include "tests/support/pty_peer.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::RunTool;
using test_support::StartedTool;
using test_support::ToolRun;

class MonitorOnTheBoard : public cli_test::DeviceBoardAt8MHz {};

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
  test_support::StartedTool tool(TORVIK_EXE, {"monitor", "--for", "600"}, "");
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

// A terminal opened while a flash runs finds the board's port: the device
// answers the question while another program holds the chip.
TEST_F(MonitorOnTheBoard, FindsThePortWhileAnotherProgramHoldsTheChip) {
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver flashing(notes);
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(flashing.open(0, &handle), ftdi::FT_OK);
  const ToolRun heard = torvik({"monitor", "--for", "1"});
  EXPECT_EQ(heard.status, 0) << heard.err;
  EXPECT_NE(heard.err.find(device_->comPort() + ", 9600 Baud"), std::string::npos) << heard.err;
  EXPECT_EQ(heard.err.find("kein virtuelles Board"), std::string::npos) << heard.err;
  EXPECT_EQ(flashing.close(handle), ftdi::FT_OK) << "the holder keeps the chip meanwhile";
}

// A device stopped with SIGSTOP takes the question and cannot answer: the
// look-up ends within its time with a line, instead of taking COM1; a stop
// signal ends it sooner, with its own status.
TEST_F(MonitorOnTheBoard, AStoppedDeviceEndsTheLookUpWithALine) {
  // The same board, served by a device in a process group of its own, which
  // stays stopped whatever becomes of the test's job.
  device_.emplace(VIRTUAL_BOARD_EXE, "COM port: ", std::vector<std::string>{"--unpaced"},
                  test_support::DeviceProcess::Group::kItsOwn);
  ASSERT_TRUE(device_->started());
  device_->signal(SIGSTOP);
  const ToolRun run = torvik({"monitor", "--for", "600"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Fehler: das virtuelle Board antwortet nicht auf die Frage nach seinem "
                         "Port (ist virtual-board angehalten?); kein Port geöffnet"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("daher COM"), std::string::npos) << run.err;
  for (int signo : {SIGTERM, SIGHUP}) {
    StartedTool tool(TORVIK_EXE, {"monitor", "--for", "600"}, "");
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(cli_test::HoldsASocketSoon(tool.pid())) << "never asked the device";
    tool.signal(signo);
    const ToolRun stopped = tool.wait();
    EXPECT_EQ(stopped.status, 128 + signo) << stopped.err;
    EXPECT_NE(stopped.err.find("Fehler: abgebrochen"), std::string::npos) << stopped.err;
  }
  device_->signal(SIGCONT);
}

// Once the device has stopped, the next pseudo-terminal opened anywhere may
// get its port's /dev/pts/N. It is not the board's: the tool asks the
// device, finds none, says so, and neither opens it nor reads what is typed
// there.
TEST_F(MonitorOnTheBoard, APseudoTerminalAtTheStoppedBoardsPathIsNeverOpened) {
  const std::string path = device_->comPort();
  StartedTool tool(TORVIK_EXE, {"monitor", "--for", "600"}, "");
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Baud");
  device_->stop();
  tool.waitForErr("verloren");
  cli_test::ReusedPty reused(path);
  if (reused.peer() == nullptr) GTEST_SKIP() << "another process took " << path << " first";
  test_support::PtyPeer& stranger = *reused.peer();
  const auto settings = stranger.lineSettings();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(stranger.send(std::string("geheim\r")));
  const std::string line =
      ": " + path +
      " ist nicht mehr der Port des Boards und wird nicht geöffnet; warte auf das Board";
  EXPECT_NE(tool.waitForErr(line).find(line), std::string::npos) << tool.waitForErr(line, 0);
  tool.signal(SIGTERM);
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(run.err.find("wieder verbunden"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("geheim"), std::string::npos) << run.out;
  EXPECT_EQ(stranger.opensSinceLastAsked(), 0) << "opened by the tool";
  const auto after = stranger.lineSettings();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->c_lflag, settings->c_lflag) << "its settings changed";
  EXPECT_EQ(cfgetospeed(&*after), cfgetospeed(&*settings)) << "its rate changed";
}

// While the port is away the tool asks the device where it is again; one
// that takes the question and never answers ends the waiting with a line,
// instead of being asked again and again for ever.
TEST_F(MonitorOnTheBoard, ADeviceThatNeverAnswersEndsTheWaitForThePort) {
  StartedTool tool(TORVIK_EXE, {"monitor", "--for", "600"}, "");
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Baud");
  device_->stop();
  tool.waitForErr("verloren");
  cli_test::SilentDevice hung(runtime_.path());
  ASSERT_TRUE(hung.ok());
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Fehler: das virtuelle Board antwortet nicht auf die Frage nach seinem "
                         "Port (ist virtual-board angehalten?); COM"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" wird nicht wieder geöffnet"), std::string::npos) << run.err;
}

}  // namespace
