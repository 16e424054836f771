// Characters to and from the user's locale (LC_CTYPE): the terminal's and
// monitor's text is Windows-1252 on the line and whatever the user's
// terminal speaks on screen, UTF-8 nowadays. The program's locale is taken
// from the environment first (UseEnvironmentLocale).
#pragma once

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// setlocale(LC_CTYPE, "") once; a locale the system lacks leaves "C".
void UseEnvironmentLocale();

// One character in the locale's encoding; "?" when the locale has none for
// it (a control picture in an ASCII locale, say).
std::string LocaleText(char32_t character);

// A whole argument decoded; nullopt when it is not valid in the locale.
std::optional<std::u32string> DecodeLocaleText(const std::string& text);

// One unit of a byte stream decoded in the locale: a character, or a byte
// that is no character there (`byte` set).
struct LocaleUnit {
  char32_t character = 0;
  std::optional<std::uint8_t> byte;
};

// Decodes a byte stream (the keyboard's) character by character.
class LocaleDecoder {
 public:
  // Appends what this byte completes. A sequence that turns out to be no
  // character comes out as its bytes, each on its own, and the byte that
  // showed it starts afresh: a terminal set to Latin-1 in a UTF-8 locale
  // types ä as 0xE4, which is ä in Windows-1252 too, and the key after it
  // is kept.
  void feed(char byte, std::vector<LocaleUnit>& out);

 private:
  std::mbstate_t state_{};
  std::string pending_;  // the bytes of the character under way
};

}  // namespace cli
