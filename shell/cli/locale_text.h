// Characters to and from the user's locale (LC_CTYPE): the terminal's and
// monitor's text is Windows-1252 on the line and whatever the user's
// terminal speaks on screen, UTF-8 nowadays. The program's locale is taken
// from the environment first (UseEnvironmentLocale).
#pragma once

#include <cwchar>
#include <optional>
#include <string>

namespace cli {

// setlocale(LC_CTYPE, "") once; a locale the system lacks leaves "C".
void UseEnvironmentLocale();

// One character in the locale's encoding; "?" when the locale has none for
// it (a control picture in an ASCII locale, say).
std::string LocaleText(char32_t character);

// A whole argument decoded; nullopt when it is not valid in the locale.
std::optional<std::u32string> DecodeLocaleText(const std::string& text);

// Decodes a byte stream (the keyboard's) character by character.
class LocaleDecoder {
 public:
  // The character these bytes complete, if any. A byte that cannot start or
  // continue a character is dropped with what came before it.
  std::optional<char32_t> feed(char byte);

 private:
  std::mbstate_t state_{};
};

}  // namespace cli
