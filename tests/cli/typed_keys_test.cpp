// The second way out of `torvik terminal`, Ctrl+A then Ctrl+Q, and what
// Ctrl+A does before every other key; and the keyboard's bytes in a UTF-8
// locale, where a byte that is no character must not swallow the key after
// it.
#include "shell/cli/typed_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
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

// A terminal set to Latin-1 types ä as the single byte 0xE4; a broken
// sequence comes as it is. Each such byte is a key that sends itself
// (Windows-1252 reads 0xE4 as ä too), and the key after it is kept.
TEST(TypedBytes, ABrokenSequenceIsSentAsItsBytesAndTheNextKeyIsKept) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    const char* what;
    std::string bytes;
    Codes codes;
    bool leave;
  };
  const std::vector<Case> cases = {
      {"UTF-8 ä and €", "\xC3\xA4\xE2\x82\xAC", {0xE4, 0x80}, false},
      {"Latin-1 ä between letters",
       "a\xE4"
       "b",
       {'a', 0xE4, 'b'},
       false},
      {"a lead byte, then a letter",
       "\xC3"
       "b",
       {0xC3, 'b'},
       false},
      {"two bytes of three, then a letter", "\xE2\x82x", {0xE2, 0x82, 'x'}, false},
      {"a stray continuation byte", "\x80z", {0x80, 'z'}, false},
      {"a lead byte, then a whole character", "\xC3\xC3\xA4", {0xC3, 0xE4}, false},
      {"a lead byte, then Ctrl+]",
       "\xC3\x1D"
       "after",
       {0xC3},
       true},
      {"Ctrl+A, then a broken byte", "\x01\xFF", {1, 0xFF}, false},
      {"Escape, then a broken byte", "\x1B\xFF", {27, 0xFF}, false},
  };
  for (const Case& c : cases) {
    cli::TypedBytes bytes;
    cli::TypedKeys typed;
    // One read, and the same bytes a read each: the decision waits for the
    // byte that makes it.
    bytes.feed(c.bytes.data(), c.bytes.size(), typed);
    EXPECT_EQ(typed.codes, c.codes) << c.what;
    EXPECT_EQ(typed.leave, c.leave) << c.what;
    cli::TypedBytes apart;
    cli::TypedKeys typedApart;
    for (char byte : c.bytes) apart.feed(&byte, 1, typedApart);
    EXPECT_EQ(typedApart.codes, c.codes) << c.what << ", a byte a read";
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
