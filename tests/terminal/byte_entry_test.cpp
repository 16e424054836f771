/*
 * Drives the terminal's key entry, clear and reset functions with a scripted port and in-memory
 * fields instead of a window. Decimal keys build up a value in TerminalState, and Enter sends it,
 * limited to 255, and starts again from zero. Since the value lives in the state and not in the
 * port, the tests can type in several steps and put a clear or reset between them.
 */
#include "shell/terminal/byte_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_memo.h"
#include "scripted_port.h"
#include "shell/terminal/terminal_clear.h"

namespace shell {
namespace {

using testing::LineMemo;
using testing::ScriptedPort;

// Each call gets a fresh port, so the result holds only what these keys sent, while digits left in
// `state` carry over to the next call.
std::vector<std::int32_t> typeDecimal(TerminalState& state, const std::string& keys) {
  ScriptedPort port;
  for (char k : keys) EnterDecimalKey(state, static_cast<std::uint8_t>(k), port);
  return port.sent;
}

struct DecimalCase {
  const char* name;
  std::string keys;
  std::vector<std::int32_t> sent;
};

// GoogleTest finds this overload by its argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const DecimalCase& c, std::ostream* os) {
  *os << c.name;
}

class DecimalEntry : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalEntry, SendsWhatEnterFinds) {
  TerminalState state;
  EXPECT_EQ(typeDecimal(state, GetParam().keys), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DecimalEntry,
    ::testing::Values(DecimalCase{"SixtyFive", "65\r", {65}},
                      DecimalCase{"AboveByteIsClamped", "300\r", {255}},
                      DecimalCase{"EnterAlone", "\r", {0}},
                      DecimalCase{"OtherKeysIgnored", "1x2\r", {12}},
                      // Backspace deletes the digit on screen, not from the value.
                      DecimalCase{"BackspaceKeepsDigit", "12\b\r", {12}},
                      DecimalCase{"EachEnterStartsOver", "256\r7\r\r", {255, 7, 0}},
                      DecimalCase{"DigitsWithoutEnterSendNothing", "123", {}},
                      // Past the range of a 32-bit integer the value sticks at
                      // its largest, and more digits never wrap it round.
                      DecimalCase{"TenDigits", "9999999999\r", {255}},
                      DecimalCase{"ManyDigits", std::string(40, '9') + "\r", {255}},
                      DecimalCase{"LeadingZeros", "000042\r", {42}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalEntry, ValueSaturatesInsteadOfOverflowing) {
  TerminalState state;
  typeDecimal(state, "2147483647");
  EXPECT_EQ(state.BinOutValue, 2147483647);
  typeDecimal(state, "0");
  EXPECT_EQ(state.BinOutValue, 2147483647);
  // One step short of the limit: 214748364 * 10 + 8 is 2147483648, one more than the type holds,
  // so the last digit alone must trigger the saturation.
  TerminalState near;
  typeDecimal(near, "214748364");
  typeDecimal(near, "8");
  EXPECT_EQ(near.BinOutValue, 2147483647);
}

// The 4 survives the clear, so the 2 makes 4 * 10 + 2 = 42.
TEST(DecimalEntry, DigitsTypedBeforeClearStillCount) {
  TerminalState state;
  LineMemo binIn, binOut, textIn, textOut;
  typeDecimal(state, "4");
  ClearTerminal(state, {binIn, binOut, textIn, textOut});
  EXPECT_EQ(typeDecimal(state, "2\r"), std::vector<std::int32_t>{42});
}

// Unlike a clear, the reset drops the pending 42, so Enter alone sends 0.
TEST(DecimalEntry, EnteringTheTabForgetsDigits) {
  TerminalState state;
  LineMemo binIn, binOut, textIn, textOut;
  typeDecimal(state, "42");
  ResetTerminal(state, {binIn, binOut, textIn, textOut});
  EXPECT_EQ(typeDecimal(state, "\r"), std::vector<std::int32_t>{0});
}

TEST(ClearAndReset, EmptyAllFourFieldsAndStartAtLineZero) {
  for (bool entering : {false, true}) {
    // All three start nonzero so that a missed reset shows; the 7 is the pending value, which only
    // ResetTerminal sets to 0.
    TerminalState state{7, 3, 4};
    LineMemo binIn, binOut, textIn, textOut;
    for (LineMemo* m : {&binIn, &binOut, &textIn, &textOut}) m->lines = {"a", "b", "c", "d", "e"};
    TerminalFields fields{binIn, binOut, textIn, textOut};
    entering ? ResetTerminal(state, fields) : ClearTerminal(state, fields);
    for (LineMemo* m : {&binIn, &binOut, &textIn, &textOut}) {
      EXPECT_EQ(m->lines, std::vector<std::string>{""});
    }
    EXPECT_EQ(state.BinInLine, 0);
    EXPECT_EQ(state.TextInLine, 0);
    EXPECT_EQ(state.BinOutValue, entering ? 0 : 7);
  }
}

// Here 13 and 8 are sent like other codes, whereas decimal entry acts on Enter and sends nothing
// for Backspace.
TEST(TextEntry, EveryCodeGoesOutAsItIs) {
  ScriptedPort port;
  for (int code : {65, 13, 8, 0, 255}) SendTextKey(static_cast<std::uint8_t>(code), port);
  EXPECT_EQ(port.sent, (std::vector<std::int32_t>{65, 13, 8, 0, 255}));
}

}  // namespace
}  // namespace shell
