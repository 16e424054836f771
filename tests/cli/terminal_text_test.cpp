// `torvik terminal` as a person uses it: the program itself on a pseudo-
// terminal as the user's terminal, its COM port another one whose far end
// the test plays. What a firmware's line ends look like, and the two ways
// out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/pty_peer.h"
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

PtyPeer::Options HeldOpen() {
  PtyPeer::Options options;
  options.holdSlave = true;
  return options;
}

class TerminalText : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("TORVIK_FTDI");
    ASSERT_TRUE(board_.ok());
    ASSERT_TRUE(user_.ok());
  }

  // What the user's terminal shows up to and including `last`. The user's
  // terminal keeps its output settings, so each new line reaches the screen
  // as CR LF.
  std::string shownUntil(const std::string& last) {
    return test_support::Text(user_.readUntil(last, kDeadline));
  }

  PtyPeer board_{kCom, HeldOpen()};
  PtyPeer user_{0, HeldOpen()};
};

TEST_F(TerminalText, EveryLineEndIsOneNewLine) {
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Strg+Q");
  // The demo's echo of two typed lines (a bare CR each), then CR LF, LF and
  // LF CR, and a CR LF whose halves come apart.
  ASSERT_TRUE(
      board_.send(std::string("eins\rzwei\rdrei\r\nvier\nf\xFC"
                              "nf\n\rsechs\r")));  // fünf in Windows-1252
  EXPECT_EQ(shownUntil("sechs\r\n"), "eins\r\nzwei\r\ndrei\r\nvier\r\nfünf\r\nsechs\r\n");
  ASSERT_TRUE(board_.send(std::string("\nsieben\r\n")));
  EXPECT_EQ(shownUntil("sieben\r\n"), "sieben\r\n") << "the LF after a CR read apart is no line";
  ASSERT_TRUE(user_.send(std::string("\x1D")));
  EXPECT_EQ(tool.wait().status, 0);
}

TEST_F(TerminalText, RawKeepsCrAndLfAsTheyCameAndStillPicturesTheOtherControls) {
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7", "--raw"}, user_.slavePath());
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Strg+Q");
  ASSERT_TRUE(board_.send(Bytes{'e', 'i', 'n', 's', 13, 'z', 13, 10, 0x1B, '[', '2', 'J', 10}));
  const std::string shown = shownUntil("J\r\n");
  EXPECT_EQ(shown, "eins\rz\r\r\n\xE2\x90\x9B[2J\r\n") << "a bare CR back to the line's start";
  ASSERT_TRUE(user_.send(std::string("\x1D")));
  EXPECT_EQ(tool.wait().status, 0);
}

TEST_F(TerminalText, CtrlAThenCtrlQLeavesAndCtrlATwiceSendsOne) {
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
  ASSERT_TRUE(tool.started());
  const std::string first = tool.waitForErr("Strg+Q\n");
  EXPECT_NE(first.find("COM7: " + board_.slavePath() +
                       ", 9600 Baud. Beenden mit Strg+] oder Strg+A, dann Strg+Q\n"),
            std::string::npos)
      << first;

  // Ctrl+A twice, Ctrl+A before a letter, then the way out and keys after it.
  ASSERT_TRUE(
      user_.send(std::string("a\x01\x01"
                             "b\x01x")));
  const Bytes sent = {'a', 1, 'b', 1, 'x'};
  EXPECT_EQ(board_.readCount(sent.size(), kDeadline), sent);
  ASSERT_TRUE(
      user_.send(std::string("\x01\x11"
                             "danach")));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 0) << run.err;
  // The tool has ended: whatever it sent is on the line already.
  EXPECT_EQ(board_.readFor(0ms), Bytes{}) << "neither the keys nor what came after them";
  const std::vector<std::string> lines = test_support::LinesOf(run.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Terminal beendet");
}

TEST_F(TerminalText, CtrlRightBracketLeavesWithTheSameWord) {
  StartedTool tool(TORVIK_EXE, {"terminal", "COM7"}, user_.slavePath());
  ASSERT_TRUE(tool.started());
  tool.waitForErr("Strg+Q");
  ASSERT_TRUE(user_.send(std::string("\x1D")));
  const ToolRun run = tool.wait();
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = test_support::LinesOf(run.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Terminal beendet");
}

}  // namespace
