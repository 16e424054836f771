// `torvik terminal` and `torvik monitor` as a user's shell and a script run
// them: the program itself, its COM port a pseudo-terminal whose far end the
// test plays, and for terminal the user's terminal another one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/reused_pty.h"
#include "tests/cli/silent_device.h"
#include "tests/cli/unread_pipe.h"
#include "tests/support/com_mapping.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::Bytes;
using test_support::PtyPeer;
using test_support::StartedTool;
using test_support::ToolRun;
using namespace std::chrono_literals;

constexpr int kCom = 7;
// Only for a tool that fails to do what it should.
constexpr auto kDeadline = 60s;

// The line as the board's end: it keeps its slave open as a device does.
PtyPeer::Options BoardEnd() {
  PtyPeer::Options options;
  options.holdSlave = true;
  return options;
}

class PortCommands : public testing::Test {
 protected:
  void SetUp() override {
    // The user's terminal speaks UTF-8; the line Windows-1252.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("TORVIK_FTDI");
    ASSERT_TRUE(board_.ok());
    ASSERT_TRUE(user_.ok());
  }

  std::optional<termios> userSettings() const { return user_.lineSettings(); }

  PtyPeer board_{kCom, BoardEnd()};
  PtyPeer user_{0, BoardEnd()};  // held open, so its settings can be read after the tool
};

// What the board's end receives up to a '!' written to the port's own side
// (its slave device) now.
Bytes SentAfterTheTool(PtyPeer& board) {
  const int port = ::open(board.slavePath().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (port < 0 || ::write(port, "!", 1) != 1) return {};
  ::close(port);
  return board.readUntil('!', kDeadline);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Feeds the board's end of the line until the tool's stdout, a pipe nobody
// reads, is full: the tool then waits to write what it received, and the
// line fills up behind it.
bool FillTheToolsOutput(PtyPeer& board, const cli_test::UnreadPipe& out) {
  const std::string chunk(1024, 'x');
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!out.full()) {
    if (std::chrono::steady_clock::now() > end) return false;
    static_cast<void>(::write(board.fd(), chunk.data(), chunk.size()));  // non-blocking
    pollfd room{board.fd(), POLLOUT, 0};
    ::poll(&room, 1, 100);
  }
  return true;
}

TEST_F(PortCommands, TerminalSendsKeysAsTheTabAndShowsTheLineAsText) {
  const auto before = userSettings();
  ASSERT_TRUE(before);
  ASSERT_TRUE(before->c_lflag & ICANON) << "a terminal as a shell leaves it";
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
  ASSERT_TRUE(tool.started());
  const std::string said = tool.waitForErr("Beenden mit Strg+]");
  ASSERT_NE(said.find("COM7: " + board_.slavePath() + ", 9600 Baud. Beenden mit Strg+]"),
            std::string::npos)
      << said;

  // Letters, Enter, ä and € in UTF-8, Backspace (DEL), Ctrl+C, an arrow key,
  // Ω (no code in the page), Escape alone at the end.
  ASSERT_TRUE(user_.send(std::string("Hi\r\xC3\xA4\xE2\x82\xAC\x7F\x03\x1B[A\xCE\xA9z")));
  const Bytes keys = {'H', 'i', 13, 0xE4, 0x80, 8, 3, 'z'};
  EXPECT_EQ(board_.readCount(keys.size(), kDeadline), keys);
  ASSERT_TRUE(user_.send(std::string("\x1B")));
  EXPECT_EQ(board_.readCount(1, kDeadline), Bytes{27}) << "Escape on its own";

  // What the board sends: Windows-1252 to UTF-8, an escape sequence as its
  // control pictures, an undefined code as the missing character. It is the
  // first the user's terminal shows: the keys were not echoed before it.
  ASSERT_TRUE(board_.send(Bytes{'H', 0xE4, 0x80, 0x1B, '[', '2', 'J', 0x07, 0x9D, 13, 10}));
  const std::string shown = test_support::Text(user_.readUntil("\n", kDeadline));
  EXPECT_EQ(shown.rfind("Hä€␛[2J␇\xEF\xBF\xBD\r", 0), 0u) << "no local echo before: " << shown;
  EXPECT_EQ(shown.find('\x1B'), std::string::npos) << "nothing for the terminal to obey";

  ASSERT_TRUE(
      user_.send(std::string("\x1D"
                             "after")));  // Ctrl+]
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 0) << run.err;
  // A byte put on the line from the port's side once the tool has ended
  // comes after whatever the tool sent: it arrives alone.
  EXPECT_EQ(SentAfterTheTool(board_), Bytes{'!'}) << "nothing after the leave key";
  const auto after = userSettings();
  ASSERT_TRUE(after);
  EXPECT_TRUE(SameSettings(*before, *after)) << "the user's settings are back";
}

TEST_F(PortCommands, TerminalGivesTheSettingsBackWhenASignalEndsIt) {
  const auto before = userSettings();
  ASSERT_TRUE(before);
  for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
    ASSERT_TRUE(tool.started());
    tool.waitForErr("Strg+]");
    tool.signal(signo);
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.status, 128 + signo) << strsignal(signo) << ": " << run.err;
    const auto after = userSettings();
    ASSERT_TRUE(after);
    EXPECT_TRUE(SameSettings(*before, *after)) << strsignal(signo);
    user_.discardInput();
  }
}

// The signals a shell's `kill` or a crash may send besides the stop signals:
// the tool ends as each one says, and the user's terminal is cooked again.
// (A tool killed so leaves the pseudo-terminal's exclusive flag behind, as
// any program killed while it holds a port: each round has a line of its
// own.)
TEST_F(PortCommands, TerminalGivesTheSettingsBackWhateverSignalEndsIt) {
  const auto before = userSettings();
  ASSERT_TRUE(before);
  for (int signo : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN}) {
    PtyPeer line(6, BoardEnd());
    ASSERT_TRUE(line.ok());
    StartedTool tool(TORVIK_EXE, {"terminal", "COM6"}, user_.slavePath());
    ASSERT_TRUE(tool.started());
    tool.waitForErr("Strg+]");
    tool.signal(signo);
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.killedBy, signo) << strsignal(signo) << ": " << run.status << " " << run.err;
    const auto after = userSettings();
    ASSERT_TRUE(after);
    EXPECT_TRUE(SameSettings(*before, *after)) << strsignal(signo);
    user_.discardInput();
  }
}

// `timeout 10 torvik monitor ... | slow_reader`: once the reader stops
// taking the text, the tool waits to write it; each stop signal still ends
// it, with its own status, and the terminal still gets its settings back.
TEST_F(PortCommands, AStopSignalEndsThemWhileTheirOutputIsAPipeNobodyReads) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    cli_test::UnreadPipe out;
    ASSERT_TRUE(out.ok());
    StartedTool tool(TORVIK_EXE, {"monitor", "COM7", "--for", "600"}, "", false, out.writingEnd());
    ASSERT_TRUE(tool.started());
    tool.waitForErr("Baud");
    ASSERT_TRUE(FillTheToolsOutput(board_, out)) << strsignal(signo);
    tool.signal(signo);
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.status, 128 + signo) << strsignal(signo) << ": " << run.err;
    EXPECT_NE(run.err.find("Fehler: abgebrochen"), std::string::npos) << run.err;
  }
  const auto before = userSettings();
  ASSERT_TRUE(before);
  cli_test::UnreadPipe out;
  ASSERT_TRUE(out.ok());
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath(), false, out.writingEnd());
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Strg+]");
  ASSERT_TRUE(FillTheToolsOutput(board_, out));
  tool.signal(SIGTERM);
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_TRUE(SameSettings(*before, *userSettings()));
}

// A terminal set to Latin-1 types ä as one byte, which UTF-8 has no
// character for: it goes out as it is (ä in Windows-1252 too), and so does
// a sequence broken off, and the key after it is not lost.
TEST_F(PortCommands, TerminalSendsABrokenByteAsItIsAndKeepsTheKeyAfterIt) {
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Strg+]");
  ASSERT_TRUE(
      user_.send(std::string("a\xC3"
                             "b\xE4"
                             "c\xE2\x82"
                             "d")));
  const Bytes keys = {'a', 0xC3, 'b', 0xE4, 'c', 0xE2, 0x82, 'd'};
  EXPECT_EQ(board_.readCount(keys.size(), kDeadline), keys);
  ASSERT_TRUE(user_.send(std::string("\x1D")));
  EXPECT_EQ(tool.wait().status, 0);
}

// Closing the terminal window hangs the terminal up: the kernel sends SIGHUP
// and the read of the keys fails at the same moment; the tool ends as
// SIGHUP says, whichever it noticed first.
TEST_F(PortCommands, TerminalThatIsClosedEndsWithTheStatusOfSIGHUP) {
  for (int round = 0; round < 5; ++round) {
    PtyPeer user(0, BoardEnd());
    ASSERT_TRUE(user.ok());
    StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user.slavePath(), true);
    ASSERT_TRUE(tool.started());
    tool.waitForErr("Strg+]");
    user.hangUp();
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.status, 128 + SIGHUP) << "round " << round << ": " << run.err;
  }
}

// What the board sent cannot be shown (stdout on a full disk): the tool
// says so before it ends, instead of vanishing with 1.
TEST_F(PortCommands, TerminalSaysWhenItCannotShowWhatCame) {
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath(), false, "/dev/full");
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Strg+]");
  ASSERT_TRUE(board_.send(Bytes{'H', 'i'}));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Fehler: die Ausgabe lässt sich nicht schreiben"), std::string::npos)
      << run.err;
}

TEST_F(PortCommands, TerminalRefusesInputThatIsNoTerminal) {
  const ToolRun run = test_support::RunTool(TORVIK_EXE, {"terminal", "COM7"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("die Standardeingabe ist kein Terminal"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("torvik monitor --send"), std::string::npos) << run.err;
}

TEST_F(PortCommands, APortThatWillNotOpenIsToldAsTheWindowTellsIt) {
  test_support::TempFolder folder;
  const std::string missing = (folder.path() / "ttyUSB9").string();
  test_support::ComMapping unplugged(8, missing);
  const int holder = ::open(board_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"monitor", "COM8"}, "Fehler: COM8: " + missing + " ist nicht vorhanden"},
      {{"monitor", "COM7"},
       "Fehler: COM7: " + board_.slavePath() + " ist von einem anderen Programm belegt"},
  };
  for (const Case& c : cases) {
    const ToolRun run = test_support::RunTool(TORVIK_EXE, c.args);
    EXPECT_EQ(run.status, 1) << c.args[1];
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
  // The same from the terminal, which leaves the user's terminal as it was.
  const auto before = userSettings();
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(cases[1].line), std::string::npos) << run.err;
  EXPECT_TRUE(SameSettings(*before, *userSettings()));
  ::close(holder);
}

// A port's path comes from SERVA_COMn, ports.conf or a link's name, and may
// hold any byte: the tool's lines show it as the terminal shows text from
// elsewhere.
TEST_F(PortCommands, APortsPathIsShownInPictures) {
  test_support::TempFolder folder;
  const std::filesystem::path link = folder.path() / "a\x1B[31mb\nc";
  std::filesystem::create_symlink(board_.slavePath(), link);
  test_support::ComMapping named(9, link.string());
  test_support::ComMapping missing(8, (folder.path() / "x\x1B[2J").string());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"monitor", "COM9", "--for", "0.1"},
       0,
       "COM9: " + folder.path().string() + "/a␛[31mb␊c, 9600 Baud"},
      {{"monitor", "COM8"},
       1,
       "Fehler: COM8: " + folder.path().string() + "/x␛[2J ist nicht vorhanden"},
  };
  for (const Case& c : cases) {
    const ToolRun run = test_support::RunTool(TORVIK_EXE, c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << ": " << run.err;
    EXPECT_NE(run.err.find(c.line + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
  }
}

// monitor, as a script runs it: what it waited for, what it printed, how it
// ended.
TEST_F(PortCommands, MonitorEndsOnceEveryTextCameInOrder) {
  // Ten minutes to listen: it ends when all came, long before tool.wait()
  // would give up on it.
  StartedTool tool(TORVIK_EXE,
                   {"monitor", "COM7", "--for", "600", "--expect", "Hallo", "--expect", "zurück"},
                   "");
  ASSERT_NE(tool.waitForErr("Baud").find("COM7: " + board_.slavePath() + ", 9600 Baud"),
            std::string::npos);
  // "zurück" in Windows-1252: ü is 252.
  ASSERT_TRUE(board_.send(Bytes{'z', 'u', 'r', 0xFC, 'c', 'k', ' ', 'H', 'a', 'l', 'l', 'o', ' '}));
  ASSERT_TRUE(board_.send(std::string("zur")));
  ASSERT_TRUE(board_.send(Bytes{0xFC, 'c', 'k', '\r', '\n'}));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 0) << "it ends when all came, not at --for: " << run.err;
  EXPECT_NE(run.out.find("zurück Hallo zurück"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Monitor: ok"), std::string::npos) << run.err;
}

// Listening ends by time here, as the tool is asked: the time only has to
// hold the board's answer to the tool's start.
TEST_F(PortCommands, MonitorSaysWhichTextNeverCame) {
  StartedTool tool(TORVIK_EXE,
                   {"monitor", "COM7", "--for", "10", "--expect", "Hallo", "--expect", "Echo"}, "");
  tool.waitForErr("Baud");
  ASSERT_TRUE(board_.send(std::string("Hallo\r\n")));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Fehler: nicht empfangen: \"Echo\""), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Hallo"), std::string::npos) << run.out;
}

TEST_F(PortCommands, MonitorSendsTextsWithEnterAndPrintsBytesAsTheTab) {
  StartedTool tool(TORVIK_EXE,
                   {"monitor", "COM7", "--for", "10", "--send", "ä1", "--send", "", "--bytes"}, "");
  const Bytes sent = {0xE4, '1', 13, 13};
  EXPECT_EQ(board_.readCount(sent.size(), kDeadline), sent);
  ASSERT_TRUE(board_.send(Bytes{72, 105, 13, 10}));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 0) << "nothing was awaited: " << run.err;
  EXPECT_EQ(run.out, "72 105 13 10 \n");
}

TEST_F(PortCommands, MonitorEndsOneAndTwoAndOneThirtyAsScriptsExpect) {
  {
    const ToolRun run = test_support::RunTool(TORVIK_EXE, {"monitor", "COM7", "--send", "Ω"});
    EXPECT_EQ(run.status, 2) << "a text the line cannot carry";
    EXPECT_NE(run.err.find("--send: \"Ω\" gibt es in Windows-1252 nicht"), std::string::npos)
        << run.err;
  }
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    StartedTool tool(TORVIK_EXE, {"monitor", "COM7", "--for", "600"}, "");
    tool.waitForErr("Baud");
    tool.signal(signo);
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.status, 128 + signo) << "130, 143, 129";
    EXPECT_NE(run.err.find("Fehler: abgebrochen"), std::string::npos) << run.err;
  }
  {
    StartedTool tool(TORVIK_EXE, {"monitor", "COM7", "--for", "600"}, "");
    tool.waitForErr("Baud");
    tool.closeOut();
    ASSERT_TRUE(board_.send(std::string("into a closed pipe\r\n")));
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.status, 1) << "standard output closed";
    EXPECT_NE(run.err.find("Fehler: die Ausgabe lässt sich nicht schreiben"), std::string::npos)
        << run.err;
  }
}

// --reset needs the board: without one, the FTDI call's box says so, as for
// every programming command. Without a COM port named and no virtual board
// answering, the port taken instead is named.
TEST_F(PortCommands, WithoutAVirtualBoardMonitorSaysSo) {
  test_support::TempFolder runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("TORVIK_FTDI", "virtual", 1);
  const ToolRun reset = test_support::RunTool(TORVIK_EXE, {"monitor", "COM7", "--reset"});
  EXPECT_EQ(reset.status, 1);
  EXPECT_NE(reset.err.find("Fehler: FT_Open - Device not found..."), std::string::npos)
      << reset.err;

  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(runtime.path());  // no TORVIK.ini
  const ToolRun unnamed = test_support::RunTool(TORVIK_EXE, {"monitor", "--for", "1"});
  std::filesystem::current_path(here);
  EXPECT_NE(unnamed.err.find("kein virtuelles Board gefunden, daher COM1"), std::string::npos)
      << unnamed.err;
  ::unsetenv("TORVIK_FTDI");
}

// A port whose device goes and comes back (a real board's serial port during
// a programming command) is waited for and opened again, as a stable
// by-id name would find it.
TEST_F(PortCommands, APortThatGoesAwayIsWaitedForAndReopened) {
  test_support::TempFolder folder;
  const std::filesystem::path link = folder.path() / "board-port";
  std::filesystem::create_symlink(board_.slavePath(), link);
  test_support::ComMapping mapping(9, link.string());
  StartedTool tool(TORVIK_EXE, {"monitor", "COM9", "--for", "600", "--expect", "wieder da"}, "");
  tool.waitForErr("Baud");

  board_.hangUp();
  EXPECT_NE(tool.waitForErr("verloren").find("COM9: Verbindung zu " + link.string() + " verloren"),
            std::string::npos);
  PtyPeer back(0, BoardEnd());
  ASSERT_TRUE(back.ok());
  const std::filesystem::path fresh = folder.path() / "fresh";
  std::filesystem::create_symlink(back.slavePath(), fresh);
  std::filesystem::rename(fresh, link);
  EXPECT_NE(
      tool.waitForErr("wieder verbunden").find("COM9: " + link.string() + " wieder verbunden"),
      std::string::npos);
  ASSERT_TRUE(back.send(std::string("wieder da\r\n")));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 0) << run.err;
}

// A port named by a pseudo-terminal's own path goes away for good with it:
// the next pseudo-terminal opened anywhere gets the same /dev/pts/N, with
// the same device number, inode and owner, and is another program's. The
// tool says so and neither opens it nor reads what is typed there.
TEST_F(PortCommands, APseudoTerminalThatTookTheLostPortsNumberIsNeverOpened) {
  const std::string path = board_.slavePath();
  StartedTool tool(TORVIK_EXE, {"monitor", "COM7", "--for", "600"}, "");
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Baud");
  board_.hangUp();
  tool.waitForErr("verloren");
  cli_test::ReusedPty reused(path);
  if (reused.peer() == nullptr) GTEST_SKIP() << "another process took " << path << " first";
  PtyPeer& stranger = *reused.peer();
  const auto settings = stranger.lineSettings();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(stranger.send(std::string("geheim\r")));
  const std::string line =
      "COM7: " + path + " ist nicht mehr das Pseudo-Terminal von vorher und wird nicht geöffnet";
  EXPECT_NE(tool.waitForErr(line).find(line), std::string::npos) << tool.waitForErr(line, 0);
  tool.signal(SIGTERM);
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(run.err.find("wieder verbunden"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("geheim"), std::string::npos) << run.out;
  EXPECT_EQ(stranger.opensSinceLastAsked(), 0) << "opened by the tool";
  EXPECT_TRUE(SameSettings(*settings, *stranger.lineSettings())) << "its settings changed";
}

// A device that takes the question of its port and never answers (hung)
// ends the look-up within its time, with a line that says so, and no other
// port is taken in its place; a stop signal ends the look-up sooner, with
// its own status.
TEST_F(PortCommands, ADeviceThatNeverAnswersEndsTheLookUpWithoutAPort) {
  test_support::TempFolder runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("TORVIK_FTDI", "virtual", 1);
  cli_test::SilentDevice silent(runtime.path());
  ASSERT_TRUE(silent.ok());
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(runtime.path());  // no TORVIK.ini
  const std::string line =
      "Fehler: das virtuelle Board antwortet nicht auf die Frage nach seinem Port (ist "
      "virtual-board angehalten?); kein Port geöffnet";
  {
    StartedTool monitor(TORVIK_EXE, {"monitor", "--for", "600"}, "");
    const ToolRun run = monitor.wait();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("daher COM"), std::string::npos) << run.err;
  }
  {
    StartedTool terminal(TORVIK_EXE, {"terminal"}, user_.slavePath());
    const ToolRun run = terminal.wait();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
  for (const bool isMonitor : {true, false}) {
    StartedTool tool(TORVIK_EXE,
                     isMonitor ? std::vector<std::string>{"monitor", "--for", "600"}
                               : std::vector<std::string>{"terminal"},
                     isMonitor ? "" : user_.slavePath());
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(cli_test::HoldsASocketSoon(tool.pid())) << "never asked the device";
    tool.signal(isMonitor ? SIGINT : SIGTERM);
    const ToolRun run = tool.wait();
    EXPECT_EQ(run.status, isMonitor ? 128 + SIGINT : 128 + SIGTERM) << run.err;
    if (isMonitor) {
      EXPECT_NE(run.err.find("Fehler: abgebrochen"), std::string::npos) << run.err;
    }
  }
  std::filesystem::current_path(here);
  ::unsetenv("TORVIK_FTDI");
}

}  // namespace
