// The second way out of `torvik terminal`, Ctrl+A then Ctrl+Q, and what
// Ctrl+A does before every other key.
#include "shell/cli/typed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::uint8_t>;

TEST(CommandKey, CtrlAIsHeldUntilTheNextKeyDecides) {
  struct Case {
    const char* what;
    std::u32string keys;
    Codes codes;
    bool leave;
  };
  const std::vector<Case> cases = {
      {"Ctrl+A, Ctrl+Q leaves", U"ab\x01\x11", {'a', 'b'}, true},
      {"nothing after the way out goes", U"\x01\x11xy\x01\x01", {}, true},
      {"Ctrl+A twice sends one 1", U"\x01\x01", {1}, false},
      {"Ctrl+A three times: one 1, the third held", U"\x01\x01\x01", {1}, false},
      {"Ctrl+A four times: two", U"\x01\x01\x01\x01", {1, 1}, false},
      {"Ctrl+A before a letter sends both", U"\x01x", {1, 'x'}, false},
      {"Ctrl+A before Enter", U"\x01\r", {1, 13}, false},
      {"Ctrl+A before Ctrl+]: 1, then it leaves", U"\x01\x1D", {1}, true},
      {"Ctrl+Q alone is Ctrl+Q", U"\x11", {17}, false},
      {"Ctrl+A before an arrow: the arrow types nothing", U"\x01\x1B[A", {1}, false},
      {"Ctrl+A before Backspace", U"\x01\x7F", {1, 8}, false},
      {"Ctrl+A alone waits, however long the keyboard is quiet", U"\x01", {}, false},
  };
  for (const Case& c : cases) {
    cli::KeyDecoder decoder;
    cli::TypedKeys typed;
    for (char32_t key : c.keys) decoder.feed(key, typed);
    decoder.quiet(typed);
    EXPECT_EQ(typed.codes, c.codes) << c.what;
    EXPECT_EQ(typed.leave, c.leave) << c.what;
  }
}

TEST(CommandKey, TheDecisionMayComeInALaterRead) {
  cli::KeyDecoder decoder;
  cli::TypedKeys first;
  decoder.feed(U'\x01', first);
  EXPECT_TRUE(decoder.waitingAfterCommandKey());
  EXPECT_TRUE(first.codes.empty());
  cli::TypedKeys second;
  decoder.feed(U'\x11', second);
  EXPECT_TRUE(second.leave);
  EXPECT_FALSE(decoder.waitingAfterCommandKey());
}

}  // namespace
