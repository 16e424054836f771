#include "shell/terminal/console_line_ends.h"

#include "shell/terminal/byte_glyphs.h"

namespace shell {
namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

}  // namespace

void ConsoleLineEnds::feed(std::uint8_t code, std::u32string& out) {
  if (!newLines_ || (code != kCarriageReturn && code != kLineFeed)) {
    lastEnd_ = 0;
    out.push_back(ConsoleCharacterForByte(code));
    return;
  }
  // The other half of a CR LF or LF CR pair ends no second line; CR CR and
  // LF LF are an empty line each.
  if (lastEnd_ != 0 && lastEnd_ != code) {
    lastEnd_ = 0;
    return;
  }
  lastEnd_ = code;
  out.push_back(U'\n');
}

}  // namespace shell
