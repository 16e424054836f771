// How a received byte looks in MemoTextIn, and back; and the byte a typed
// character sends.
//
// The terminal speaks Windows-1252, the code page of the German Windows
// desktop the tool comes from: the Latin-1 letters, and in 0x80..0x9F the
// euro sign, the typographic quotes and dashes and a few more letters. One
// character stands for one byte, so a line's length on screen is the number
// of bytes in it. Bytes that would be invisible get a visible stand-in
// instead: 0 to 31 and 127 the Unicode control pictures, so a carriage return
// that ends a line still shows as one character in it; the soft hyphen a
// plain hyphen. The five codes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) show as the C1 characters of the same number, which fonts
// draw as the box for a missing glyph, as Windows does.
#pragma once

#include <cstdint>
#include <optional>

namespace shell {

char16_t GlyphForByte(std::uint8_t code);

// The character a byte means in Windows-1252 itself, control codes as they
// are; the five undefined codes as the C1 characters of their number.
char16_t Windows1252Character(std::uint8_t code);

// A received byte as a text terminal (a console, not a field) shows it: CR,
// LF, TAB and BS move the cursor as on the line, every other byte is the
// field's glyph. The five undefined codes become U+FFFD, the missing
// character's box: as C1 characters a terminal would obey them (0x90 starts
// a device control string, 0x9D an operating system command).
char32_t ConsoleCharacterForByte(std::uint8_t code);

// A text the tool did not write itself (a file name, a device's strings)
// gets the same control pictures in a console line: base/shown_name.h.

// The byte a glyph of GlyphForByte stands for; none for any other character.
std::optional<std::uint8_t> ByteForGlyph(char16_t glyph);

// The Windows-1252 code of a typed character; none for a character the code
// page does not hold.
std::optional<std::uint8_t> CodeForTypedCharacter(char16_t ch);

}  // namespace shell
