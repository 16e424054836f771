// How a received byte looks in MemoTextIn, and back.
//
// Received text is taken as Latin-1, one character per byte, so that a line's
// length on screen is the number of bytes in it. Bytes that Latin-1 leaves
// invisible get a visible stand-in instead: 0 to 31 and 127 the Unicode
// control pictures, so a carriage return that ends a line still shows as one
// character in it; the soft hyphen a plain hyphen. The C1 codes 128 to 159
// have no glyph in common fonts and show as the font's box for a missing one.
#pragma once

#include <cstdint>
#include <optional>

namespace shell {

char16_t glyphForByte(std::uint8_t code);

// The byte a glyph of glyphForByte stands for; none for any other character.
std::optional<std::uint8_t> byteForGlyph(char16_t glyph);

// The 8-bit code of a typed character: Latin-1, none outside it.
std::optional<std::uint8_t> codeForTypedCharacter(char16_t ch);

}  // namespace shell
