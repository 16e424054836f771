#include "shell/cli/locale_text.h"

#include <climits>
#include <clocale>
#include <cstring>

namespace cli {

void UseEnvironmentLocale() {
  std::setlocale(LC_CTYPE, "");
}

std::string LocaleText(char32_t character) {
  char out[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(out, static_cast<wchar_t>(character), &state);
  if (n == static_cast<std::size_t>(-1)) return "?";
  return std::string(out, n);
}

std::optional<std::u32string> DecodeLocaleText(const std::string& text) {
  std::u32string decoded;
  std::mbstate_t state{};
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    wchar_t wide = 0;
    const std::size_t n = std::mbrtowc(&wide, p, left, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      return std::nullopt;
    }
    const std::size_t used = n == 0 ? 1 : n;  // an embedded NUL is one character
    decoded.push_back(static_cast<char32_t>(wide));
    p += used;
    left -= used;
  }
  return decoded;
}

std::optional<char32_t> LocaleDecoder::feed(char byte) {
  wchar_t wide = 0;
  const std::size_t n = std::mbrtowc(&wide, &byte, 1, &state_);
  if (n == static_cast<std::size_t>(-2)) return std::nullopt;  // more bytes to come
  if (n == static_cast<std::size_t>(-1)) {
    state_ = std::mbstate_t{};
    return std::nullopt;
  }
  return static_cast<char32_t>(wide);
}

}  // namespace cli
