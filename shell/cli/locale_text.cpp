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

void LocaleDecoder::feed(char byte, std::vector<LocaleUnit>& out) {
  wchar_t wide = 0;
  const std::size_t n = std::mbrtowc(&wide, &byte, 1, &state_);
  if (n == static_cast<std::size_t>(-2)) {  // more bytes to come
    pending_ += byte;
    return;
  }
  if (n != static_cast<std::size_t>(-1)) {
    pending_.clear();
    out.push_back({static_cast<char32_t>(wide), std::nullopt});
    return;
  }
  state_ = std::mbstate_t{};
  if (pending_.empty()) {
    out.push_back({0, static_cast<std::uint8_t>(byte)});
    return;
  }
  // The sequence under way was none: its bytes as they are, then this one
  // anew, which may start a character of its own.
  for (char earlier : pending_) out.push_back({0, static_cast<std::uint8_t>(earlier)});
  pending_.clear();
  feed(byte, out);
}

}  // namespace cli
