/*
 * Makes foreign bytes fit for one terminal line in a single pass: ShownName decodes a character,
 * lets CharacterInLine swap out control codes, encodes the result and moves on by the bytes
 * consumed. Invalid input does not stop the pass, as a bad byte counts as one U+FFFD and decoding
 * resumes at the next byte. ShownWidth stands apart and only counts, so it expects text that is
 * already valid UTF-8.
 */
#include "base/shown_name.h"

#include <cstdint>

namespace base {
namespace {

constexpr char32_t kMissing = 0xFFFD;
constexpr char32_t kControlPictures = 0x2400;  // U+2400 SYMBOL FOR NULL .. U+241F
constexpr char32_t kDeletePicture = 0x2421;    // U+2421 SYMBOL FOR DELETE

bool Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The character that starts at `text[at]`, and how many bytes it takes; a
// byte that starts no valid UTF-8 sequence (a stray continuation, an
// overlong or a surrogate form) is one missing character.
char32_t DecodeAt(const std::string& text, std::size_t at, std::size_t* used) {
  const auto lead = static_cast<unsigned char>(text[at]);
  *used = 1;
  std::size_t length = 0;
  char32_t character = 0;
  // The smallest value that needs this length; anything below it is an overlong form, as C0 80
  // decodes to 0, under 0x80.
  char32_t lowest = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    character = lead & 0x1F;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    character = lead & 0x0F;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    character = lead & 0x07;
    lowest = 0x10000;
  } else {
    return kMissing;
  }
  if (at + length > text.size()) return kMissing;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (!Continuation(next)) return kMissing;
    // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives 0xE9.
    character = (character << 6) | (next & 0x3F);
  }
  if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000)) {
    return kMissing;
  }
  *used = length;
  return character;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t CharacterInLine(char32_t character) {
  // The pictures stand in code order, so a newline, 0x0A, becomes U+240A.
  if (character < 0x20) return kControlPictures + character;
  if (character == 0x7F) return kDeletePicture;
  if (character >= 0x80 && character < 0xA0) return kMissing;
  return character;
}

std::string ShownName(const std::string& name) {
  std::string shown;
  // Only a first guess: a control byte grows from one byte to three.
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    std::size_t used = 1;
    const char32_t character = DecodeAt(name, at, &used);
    AppendUtf8(CharacterInLine(character), shown);
    at += used;
  }
  return shown;
}

std::size_t ShownWidth(const std::string& text) {
  std::size_t width = 0;
  for (char c : text) {
    // Only a character's first byte counts, so C3 A9 adds one.
    if (!Continuation(static_cast<unsigned char>(c))) ++width;
  }
  return width;
}

}  // namespace base
