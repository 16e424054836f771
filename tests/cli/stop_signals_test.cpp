// A command stopped from outside or writing into a stream that went away:
// Ctrl+C, SIGTERM, a closed terminal (SIGHUP) and SIGQUIT each stop it at
// its next chip call with 128 + the signal's number, a second Ctrl+C ends it
// at once without leaving its temporary file, a reader that went away
// (SIGPIPE) kills nothing, and output that could not be written fails the
// command. The signals come at fixed points, on a line of stderr. That the
// target was let go is heard: the demo program greets on the board's COM
// port again.
#include <chrono>

#include "serialline/serva.h"
#include "tests/cli/board_fixture.h"

namespace {

using namespace cli_test;
using namespace std::chrono_literals;

const std::string kGreeting = "Hallo von TORVIK! Echo bereit.";

class StopSignals : public BoardCommands {
 protected:
  void SetUp() override {
    BoardCommands::SetUp();
    ASSERT_EQ(torvik({"fuses", "intern8"}).status, 0);
    ASSERT_EQ(torvik({"flash", DEMO_HEX}).status, 0);
    earlier_ = write("saved.hex", ":00000001FF\n");
    ::setenv("SERVA_COM7", device_->comPort().c_str(), 1);
  }
  void TearDown() override { CLOSECOM(); }

  // The demo program repeats its greeting every three seconds while it runs.
  bool boardGreets() {
    if (OPENCOM("COM7:9600,N,8,1") != 1) return false;
    TIMEOUTS(100);
    CLEARBUFFER();
    std::string heard;
    const auto end = std::chrono::steady_clock::now() + 12s;
    while (std::chrono::steady_clock::now() < end && heard.find(kGreeting) == std::string::npos) {
      const int32_t byte = READBYTE();
      if (byte >= 0) heard.push_back(static_cast<char>(byte));
    }
    CLOSECOM();
    return heard.find(kGreeting) != std::string::npos;
  }
  void expectEarlierFileAlone(const std::string& row) {
    EXPECT_EQ(ReadText(earlier_), ":00000001FF\n") << row;
    for (const auto& entry : fs::directory_iterator(files_.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.')
          << row << ": left behind: " << entry.path();
    }
  }

  std::string earlier_;
};

TEST_F(StopSignals, EachStopSignalLetsTheTargetGoAndEndsWith128PlusItsNumber) {
  struct Row {
    const char* name;
    int signal;
    int status;
  };
  for (const Row& row : {Row{"SIGINT", SIGINT, 130}, Row{"SIGTERM", SIGTERM, 143},
                         Row{"SIGHUP", SIGHUP, 129}, Row{"SIGQUIT", SIGQUIT, 131}}) {
    ToolOptions options;
    options.onTerminal = true;
    options.signals = {{"lesen     [", row.signal}};
    const ToolRun run = torvik({"read", earlier_}, options);
    EXPECT_EQ(run.status, row.status) << row.name << ": " << run.err;
    EXPECT_TRUE(HasLine(run.err, "Fehler: abgebrochen")) << row.name << ": " << run.err;
    EXPECT_EQ(run.err.find("256/256"), std::string::npos) << row.name << ": " << run.err;
    expectEarlierFileAlone(row.name);
    EXPECT_TRUE(boardGreets()) << row.name << ": the target still held";
  }
}

// A closing terminal may send SIGHUP more than once: the command still
// winds down and lets the target go.
TEST_F(StopSignals, ARepeatedHangupStillLetsTheTargetGo) {
  ToolOptions options;
  options.onTerminal = true;
  options.signals = {{"lesen     [", SIGHUP}, {"Fehler: abgebrochen", SIGHUP}};
  const ToolRun run = torvik({"read", earlier_}, options);
  EXPECT_EQ(run.status, 129) << run.err;
  expectEarlierFileAlone("SIGHUP twice");
  EXPECT_TRUE(boardGreets());
}

TEST_F(StopSignals, ASecondCtrlCEndsAtOnceAndLeavesNoTemporaryFile) {
  ToolOptions options;
  options.onTerminal = true;
  // The second comes while the first one's release steps run.
  options.signals = {{"lesen     [", SIGINT}, {"Fehler: abgebrochen", SIGINT}};
  const ToolRun run = torvik({"read", earlier_}, options);
  EXPECT_EQ(run.killedBy, SIGINT) << run.status << ": " << run.err;
  expectEarlierFileAlone("SIGINT twice");
  const ToolRun after = torvik({"verify", DEMO_HEX});
  EXPECT_EQ(after.status, 0) << after.err;
}

// `torvik flash x.hex 2>&1 | head -1`: the reader goes after the first line.
// The flash is finished and the target let go, but its result line is lost,
// so the command has failed.
TEST_F(StopSignals, AReaderThatWentAwayKillsNothing) {
  ToolOptions options;
  options.closeErrAt = "Bytes bis Adresse";
  const ToolRun run = torvik({"flash", firmware_}, options);
  EXPECT_EQ(run.killedBy, 0) << "killed by SIGPIPE";
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(boardFlash() == FirmwareImage());
  ASSERT_EQ(torvik({"flash", DEMO_HEX}).status, 0);
  EXPECT_TRUE(boardGreets());
}

// The output a command was asked for could not be written: it has failed.
TEST_F(StopSignals, OutputThatCannotBeWrittenFailsTheCommand) {
  struct Row {
    std::vector<std::string> args;
    bool onStdout;
  };
  for (const Row& row : {Row{{"--help"}, true}, Row{{"--version"}, true}, Row{{"list"}, false},
                         Row{{"info"}, false}, Row{{"read", earlier_}, false}}) {
    ToolOptions options;
    (row.onStdout ? options.stdoutFile : options.stderrFile) = "/dev/full";
    const ToolRun run = torvik(row.args, options);
    EXPECT_EQ(run.status, 1) << row.args[0] << ": " << run.err;
  }
  EXPECT_TRUE(boardGreets()) << "info and read let the target go";
}

}  // namespace
