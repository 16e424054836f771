#include "shell/terminal/byte_glyphs.h"

#include "base/shown_name.h"

namespace shell {
namespace {
constexpr char16_t kControlPictures = 0x2400;  // U+2400 SYMBOL FOR NULL .. U+241F
constexpr char16_t kDeletePicture = 0x2421;    // U+2421 SYMBOL FOR DELETE
// Latin-1's soft hyphen is drawn only where a line breaks, so on its own it
// would vanish from the line; the plain hyphen of the same name stands in.
constexpr std::uint8_t kSoftHyphen = 0xAD;
constexpr char16_t kHyphen = 0x2010;

// Windows-1252 at 0x80..0x9F. The five codes it leaves undefined keep the C1
// character of their number, as Windows' own conversion does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Every other byte is the character of its own number.
std::optional<std::uint8_t> Windows1252Code(char16_t ch) {
  for (std::uint8_t i = 0; i < 32; ++i) {
    if (kWindows1252High[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  }
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<std::uint8_t>(ch);
  return std::nullopt;
}

}  // namespace

char16_t Windows1252Character(std::uint8_t code) {
  if (code >= 0x80 && code < 0xA0) return kWindows1252High[code - 0x80];
  return static_cast<char16_t>(code);
}

char16_t GlyphForByte(std::uint8_t code) {
  // The control pictures every console line of the programs uses.
  if (code < 0x20 || code == 0x7F) return static_cast<char16_t>(base::CharacterInLine(code));
  if (code == kSoftHyphen) return kHyphen;
  return Windows1252Character(code);
}

char32_t ConsoleCharacterForByte(std::uint8_t code) {
  constexpr std::uint8_t kPassedOn[] = {8, 9, 10, 13};  // BS, TAB, LF, CR
  for (std::uint8_t passed : kPassedOn) {
    if (code == passed) return code;
  }
  const char16_t glyph = GlyphForByte(code);
  if (glyph >= 0x80 && glyph < 0xA0) return 0xFFFD;
  return glyph;
}

std::optional<std::uint8_t> ByteForGlyph(char16_t glyph) {
  if (glyph >= kControlPictures && glyph < kControlPictures + 0x20) {
    return static_cast<std::uint8_t>(glyph - kControlPictures);
  }
  if (glyph == kDeletePicture) return std::uint8_t{0x7F};
  if (glyph == kHyphen) return kSoftHyphen;
  if (glyph < 0x20 || glyph == 0x7F || glyph == kSoftHyphen) return std::nullopt;
  return Windows1252Code(glyph);
}

std::optional<std::uint8_t> CodeForTypedCharacter(char16_t ch) {
  return Windows1252Code(ch);
}

}  // namespace shell
