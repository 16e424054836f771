/*
 * Checks how a call of ReceivePoll turns waiting port bytes into the lines of two fields, decimal
 * numbers in one and characters in the other. The tests queue values in a ScriptedPort, poll, then
 * compare lines, line indices, handled counts or purges. They pin down where lines break, what a
 * failed read leaves behind and when a long backlog is thrown away.
 */
#include "shell/terminal/receive_poll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_memo.h"
#include "scripted_port.h"

namespace shell {
namespace {

using testing::LineMemo;
using testing::ScriptedPort;
using Lines = std::vector<std::string>;

// State, port and both memos live as long as this object, so a second poll goes on from what the
// first left; only handled is overwritten.
struct Received {
  TerminalState state;
  ScriptedPort port;
  LineMemo binIn, textIn;
  int handled = 0;

  explicit Received(std::vector<std::int32_t> bytes) {
    port.arriving.assign(bytes.begin(), bytes.end());
  }
  Received& poll() {
    handled = ReceivePoll(state, port, binIn, textIn);
    return *this;
  }
};

std::vector<std::int32_t> repeated(std::int32_t value, int times) {
  return std::vector<std::int32_t>(static_cast<std::size_t>(times), value);
}

// Starts again at A after Z, so the 27th letter is an A.
std::vector<std::int32_t> letters(int count) {
  std::vector<std::int32_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back('A' + i % 26);
  return bytes;
}

std::string repeatedText(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(ReceivePoll, CarriageReturnEndsTheTextLineAndLineFeedShowsOnlyAsNumber) {
  Received r({72, 105, 13, 10});
  r.poll();
  EXPECT_EQ(r.binIn.lines, Lines{"72 105 13 10 "});
  // The carriage return stays at the end of the line it closes, and the next line exists at once,
  // still empty.
  EXPECT_EQ(r.textIn.lines, (Lines{"Hi\r", ""}));
  EXPECT_EQ(r.state.TextInLine, 1);
  EXPECT_EQ(r.state.BinInLine, 0);
}

struct BreakCase {
  const char* name;
  std::vector<std::int32_t> bytes;
  Lines binIn;  // not looked at when empty
  Lines textIn;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would
// print as the raw bytes of the struct.
void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class LineBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, BreakWhereTheLinePassesItsLength) {
  Received r(GetParam().bytes);
  r.poll();
  if (!GetParam().binIn.empty()) {
    EXPECT_EQ(r.binIn.lines, GetParam().binIn);
  }
  EXPECT_EQ(r.textIn.lines, GetParam().textIn);
  // The indices always name the line the next byte goes to: the last one.
  EXPECT_EQ(r.state.BinInLine, r.binIn.lineCount() - 1);
  EXPECT_EQ(r.state.TextInLine, r.textIn.lineCount() - 1);
}

// Text lines break once they pass 25 characters: 25 letters stay, the 26th opens an empty line.
// Byte 100 is 'd', so even twelve of them leave the text on one line.
INSTANTIATE_TEST_SUITE_P(
    Received, LineBreaks,
    ::testing::Values(
        // Eleven three-digit numbers make 44 characters: past 40, so a new line.
        BreakCase{"ElevenHundreds",
                  repeated(100, 11),
                  {repeatedText("100 ", 11), ""},
                  {repeatedText("d", 11)}},
        BreakCase{"TwelfthHundredStartsNewLine",
                  repeated(100, 12),
                  {repeatedText("100 ", 11), "100 "},
                  {repeatedText("d", 12)}},
        // Ten make exactly 40, which is not past it.
        BreakCase{"TenHundredsStay",
                  repeated(100, 10),
                  {repeatedText("100 ", 10)},
                  {repeatedText("d", 10)}},
        BreakCase{"TwentySixLetters", letters(26), {}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""}},
        BreakCase{
            "TwentySeventhLetterOnNewLine", letters(27), {}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "A"}},
        BreakCase{"TwentyFiveLettersStay", letters(25), {}, {"ABCDEFGHIJKLMNOPQRSTUVWXY"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each "7 " takes two characters: twenty make exactly 40 and stay, the 21st makes 42 and ends the
// line.
TEST(ReceivePoll, OneDigitNumbersFillALineWithTwentyOne) {
  Received r(repeated(7, 22));
  r.poll();
  EXPECT_EQ(r.binIn.lines, (Lines{repeatedText("7 ", 21), "7 "}));
}

// The return is the 26th character, so it meets both conditions for a break at once; two breaks
// would leave an empty line before the z.
TEST(ReceivePoll, CarriageReturnAtTwentyFiveCharactersStartsOneLineNotTwo) {
  std::vector<std::int32_t> bytes = letters(25);
  bytes.push_back(13);
  bytes.push_back('z');
  Received r(bytes);
  r.poll();
  EXPECT_EQ(r.textIn.lines, (Lines{"ABCDEFGHIJKLMNOPQRSTUVWXY\r", "z"}));
  EXPECT_EQ(r.state.TextInLine, 1);
}

TEST(ReceivePoll, FailedReadOfACountedByteShowsMinusOneAnd255) {
  Received r({65});
  // The port now counts two bytes but holds one, so the second read returns -1, whose low eight
  // bits are 255.
  r.port.phantom = 1;
  r.poll();
  EXPECT_EQ(r.binIn.lines, Lines{"65 -1 "});
  EXPECT_EQ(r.textIn.lines, Lines{"A\xFF"});
  EXPECT_EQ(r.handled, 2);
}

TEST(ReceivePoll, PortThatNeverDeliversWhatItCountsDoesNotHoldTheWindow) {
  Received r({});
  r.port.phantom = 400;  // not enough for the purge to end the loop
  r.poll();
  // The first failed read ends the poll although 399 bytes are still counted, so each poll adds
  // just one -1.
  EXPECT_EQ(r.handled, 1);
  EXPECT_EQ(r.binIn.lines, Lines{"-1 "});
  r.poll();
  EXPECT_EQ(r.binIn.lines, Lines{"-1 -1 "});
}

TEST(ReceivePoll, NulShowsAsNumberOnlyAndOtherControlsAsCharacters) {
  Received r({65, 0, 8, 66, 255});
  r.poll();
  EXPECT_EQ(r.binIn.lines, Lines{"65 0 8 66 255 "});
  EXPECT_EQ(r.textIn.lines, Lines{"A\bB\xFF"});
}

TEST(ReceivePoll, NothingWaitingLeavesFieldsAlone) {
  Received r({});
  r.binIn.lines = {"1 2 "};
  r.poll();
  EXPECT_EQ(r.binIn.lines, Lines{"1 2 "});
  EXPECT_EQ(r.textIn.lines, Lines{""});
  // Even writing back the same text would count here.
  EXPECT_EQ(r.binIn.writes + r.textIn.writes, 0);
}

TEST(ReceivePoll, GoesOnAtTheLinesOfThePreviousPoll) {
  Received r(repeated(100, 11));
  r.poll();
  r.port.arriving = {200, 13};
  r.poll();
  // The eleven hundreds had already opened an empty second number line, while their text line, at
  // 11 characters, was still open.
  EXPECT_EQ(r.binIn.lines, (Lines{repeatedText("100 ", 11), "200 13 "}));
  EXPECT_EQ(r.textIn.lines, (Lines{repeatedText("d", 11) + "\xC8\r", ""}));
}

TEST(ReceivePoll, MoreThan500WaitingAfterAByteDiscardsTheRest) {
  // With 502 queued, 501 wait after the first byte, so the purge empties the port and the poll
  // ends with one byte shown.
  struct Case {
    int arriving;
    int shown;
    int purges;
  };
  // After the first byte of 501, 500 wait: not more than 500, so all show.
  for (Case c : {Case{501, 501, 0}, Case{502, 1, 1}, Case{2000, 1, 1}}) {
    Received r(repeated(1, c.arriving));
    r.poll();
    EXPECT_EQ(r.handled, c.shown) << c.arriving;
    EXPECT_EQ(r.port.purges, c.purges) << c.arriving;
    EXPECT_TRUE(r.port.arriving.empty()) << c.arriving;
  }
}

}  // namespace
}  // namespace shell
