/*
 * Feeds received bytes one at a time to ConsoleLineEnds and compares the characters it appends.
 * With new lines on, CR, LF or either pair of them gives one line break; with them off, both codes
 * pass through unchanged. The object remembers the previous byte between calls, so each
 * independent case needs a new one.
 */
#include "shell/terminal/console_line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::u32string Shown(const Bytes& bytes, bool newLines = true) {
  ConsoleLineEnds ends(newLines);
  std::u32string out;
  for (std::uint8_t b : bytes) ends.feed(b, out);
  return out;
}

TEST(ConsoleLineEnds, EveryWayOfEndingALineIsOneNewLine) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::u32string shown;
  };
  // A pair is used up once matched: in 13, 10, 10 the first LF belongs to the CR, and the second
  // starts a line end of its own, giving two breaks.
  const std::vector<Case> cases = {
      {"a bare CR, as an echoed Enter", {'a', 13, 'b', 13}, U"a\nb\n"},
      {"CR LF once", {'a', 13, 10, 'b'}, U"a\nb"},
      {"LF CR once", {'a', 10, 13, 'b'}, U"a\nb"},
      {"a bare LF", {'a', 10, 'b'}, U"a\nb"},
      {"CR LF CR LF: two lines", {13, 10, 13, 10}, U"\n\n"},
      {"LF CR LF CR: two lines", {10, 13, 10, 13}, U"\n\n"},
      {"CR CR: an empty line", {'a', 13, 13, 'b'}, U"a\n\nb"},
      {"LF LF: an empty line", {'a', 10, 10, 'b'}, U"a\n\nb"},
      {"CR LF LF: an empty line", {13, 10, 10}, U"\n\n"},
      {"a byte between ends the pair", {13, 'x', 10}, U"\nx\n"},
      {"TAB and BS still move the cursor", {'a', 9, 'b', 8}, U"a\tb\b"},
      {"an escape sequence shows as its pictures", {0x1B, '[', 'H', 13}, U"\u241B[H\n"},
      {"Windows-1252", {0xE4, 0x80, 0x9D}, U"ä€\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.bytes), c.shown) << c.what;
}

TEST(ConsoleLineEnds, APairSplitBetweenTwoReadsStillCountsOnce) {
  ConsoleLineEnds ends;
  std::u32string out;
  ends.feed('a', out);
  ends.feed(13, out);
  EXPECT_EQ(out, U"a\n") << "the line ends when its CR comes, not when the next byte does";
  ends.feed(10, out);
  ends.feed('b', out);
  EXPECT_EQ(out, U"a\nb");
}

// No pairing takes place in this mode, so 13, 10, 10, 13 comes out as four characters.
TEST(ConsoleLineEnds, WithoutNewLinesCrAndLfGoOnAsTheyCame) {
  EXPECT_EQ(Shown({'a', 13, 'b', 13, 10, 10, 13}, false), U"a\rb\r\n\n\r");
  EXPECT_EQ(Shown({0x1B, '[', '2', 'J', 0x07}, false), U"\u241B[2J\u2407")
      << "the other control codes keep their pictures";
}

}  // namespace
}  // namespace shell
