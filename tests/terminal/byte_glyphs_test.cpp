#include "shell/terminal/byte_glyphs.h"

#include <gtest/gtest.h>

#include <set>

namespace shell {
namespace {

TEST(ByteGlyphs, EveryByteShowsAsItsOwnVisibleCharacterAndReadsBack) {
  std::set<char16_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char16_t g = glyphForByte(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(g).second) << "two bytes share the glyph of " << b;
    // No C0 control, no DEL and no soft hyphen reaches the field, where it
    // would vanish or break the line the poll counts.
    EXPECT_FALSE(g < 0x20 || g == 0x7F || g == 0xAD) << b;
    ASSERT_TRUE(byteForGlyph(g).has_value()) << b;
    EXPECT_EQ(*byteForGlyph(g), b);
  }
}

TEST(ByteGlyphs, ControlsShowAsTheirPictures) {
  EXPECT_EQ(glyphForByte(13), u'\u240D');
  EXPECT_EQ(glyphForByte(8), u'\u2408');
  EXPECT_EQ(glyphForByte(127), u'\u2421');
  EXPECT_EQ(glyphForByte('A'), u'A');
  EXPECT_EQ(glyphForByte(0xE4), u'\u00E4');
}

TEST(ByteGlyphs, TypedCharactersAreLatin1) {
  EXPECT_EQ(codeForTypedCharacter(u'A'), 65);
  EXPECT_EQ(codeForTypedCharacter(u'\u00E4'), 0xE4);
  EXPECT_EQ(codeForTypedCharacter(u'\u00FF'), 0xFF);
  EXPECT_FALSE(codeForTypedCharacter(u'\u20AC').has_value());  // the euro sign has no code
}

}  // namespace
}  // namespace shell
