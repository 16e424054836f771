#include "shell/terminal/byte_glyphs.h"

namespace shell {
namespace {
constexpr char16_t kControlPictures = 0x2400;  // U+2400 SYMBOL FOR NULL .. U+241F
constexpr char16_t kDeletePicture = 0x2421;    // U+2421 SYMBOL FOR DELETE
// Latin-1's soft hyphen is drawn only where a line breaks, so on its own it
// would vanish from the line; the plain hyphen of the same name stands in.
constexpr std::uint8_t kSoftHyphen = 0xAD;
constexpr char16_t kHyphen = 0x2010;
}  // namespace

char16_t glyphForByte(std::uint8_t code) {
  if (code < 0x20) return static_cast<char16_t>(kControlPictures + code);
  if (code == 0x7F) return kDeletePicture;
  if (code == kSoftHyphen) return kHyphen;
  return static_cast<char16_t>(code);
}

std::optional<std::uint8_t> byteForGlyph(char16_t glyph) {
  if (glyph >= kControlPictures && glyph < kControlPictures + 0x20) {
    return static_cast<std::uint8_t>(glyph - kControlPictures);
  }
  if (glyph == kDeletePicture) return std::uint8_t{0x7F};
  if (glyph == kHyphen) return kSoftHyphen;
  if (glyph < 0x20 || glyph == 0x7F || glyph == kSoftHyphen || glyph > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(glyph);
}

std::optional<std::uint8_t> codeForTypedCharacter(char16_t ch) {
  if (ch > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(ch);
}

}  // namespace shell
