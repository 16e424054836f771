#include "shell/terminal/byte_glyphs.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace shell {
namespace {

TEST(ByteGlyphs, EveryByteShowsAsItsOwnVisibleCharacterAndReadsBack) {
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char16_t g = GlyphForByte(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(g).second) << "two bytes share the glyph of " << b;
    // No C0 control, no DEL and no soft hyphen reaches the field, where it
    // would vanish or break the line the poll counts.
    EXPECT_FALSE(g < 0x20 || g == 0x7F || g == 0xAD) << b;
    ASSERT_TRUE(ByteForGlyph(g).has_value()) << b;
    EXPECT_EQ(*ByteForGlyph(g), b);
  }
}

TEST(ByteGlyphs, ControlsShowAsTheirPictures) {
  EXPECT_EQ(GlyphForByte(13), u'\u240D');
  EXPECT_EQ(GlyphForByte(8), u'\u2408');
  EXPECT_EQ(GlyphForByte(127), u'\u2421');
  EXPECT_EQ(GlyphForByte('A'), u'A');
  EXPECT_EQ(GlyphForByte(0xE4), u'\u00E4');
}

// On a text terminal only the four codes that move the cursor stay what they
// are; nothing that reaches it is a control character it would obey.
TEST(ByteGlyphs, OnAConsoleNoByteIsAControlButTheFourThatMoveTheCursor) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = ConsoleCharacterForByte(static_cast<std::uint8_t>(b));
    const bool passed = b == 8 || b == 9 || b == 10 || b == 13;
    if (passed) {
      EXPECT_EQ(c, static_cast<char32_t>(b));
      continue;
    }
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << b;
  }
  EXPECT_EQ(ConsoleCharacterForByte(27), U'\u241B') << "ESC as its picture";
  EXPECT_EQ(ConsoleCharacterForByte(0x80), U'\u20AC');
  EXPECT_EQ(ConsoleCharacterForByte(0xE4), U'\u00E4');
  EXPECT_EQ(ConsoleCharacterForByte(0x9D), U'\uFFFD') << "undefined: the missing character";
  EXPECT_EQ(Windows1252Character(13), u'\r');
  EXPECT_EQ(Windows1252Character(0x84), u'\u201E');
}

TEST(ByteGlyphs, TypedCharactersTakeTheirWindows1252Codes) {
  struct Case {
    char16_t typed;
    std::optional<std::uint8_t> code;
  };
  for (const Case& c : {
           Case{u'A', 65}, Case{u'\r', 13}, Case{u'\u0001', 1},  // Ctrl+A
           Case{u'\u00E4', 0xE4},                                // ä
           Case{u'\u00FF', 0xFF},                                // ÿ
           Case{u'\u20AC', 0x80},                                // €
           Case{u'\u201E', 0x84},                                // „
           Case{u'\u0160', 0x8A},                                // Š
           Case{u'\u2122', 0x99},                                // ™
           Case{u'\u0178', 0x9F},                                // Ÿ
           Case{u'\u0081', 0x81},  // undefined in the code page, kept as its own number
           Case{u'\u0080', {}},    // a C1 code whose place the euro sign took
           Case{u'\u03A9', {}},    // Ω: no code
           Case{u'\u2400', {}},    // a control picture is no control
       }) {
    EXPECT_EQ(CodeForTypedCharacter(c.typed), c.code) << static_cast<int>(c.typed);
  }
}

}  // namespace
}  // namespace shell
