/*
 * Turns received bytes into printable text, as characters through the locale conversion or as
 * decimal numbers. The two classes carry state from call to call, so one object has to see a whole
 * stream in order.
 */
#include "shell/cli/received_text.h"

#include "shell/cli/locale_text.h"
#include "shell/terminal/byte_glyphs.h"
#include "shell/terminal/receive_poll.h"

namespace cli {

std::string ConsoleText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += LocaleText(shell::ConsoleCharacterForByte(b));
  return text;
}

std::string ReceivedText::add(const std::vector<std::uint8_t>& bytes) {
  std::u32string characters;
  for (std::uint8_t b : bytes) lineEnds_.feed(b, characters);
  std::string text;
  for (char32_t c : characters) text += LocaleText(c);
  return text;
}

std::string ByteNumbers::add(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    const std::string number = std::to_string(b) + ' ';
    text += number;
    lineLength_ += number.size();
    // Checked after the number is added, so none is split: at a limit of 40, ten "255 " stay, the
    // eleventh makes 44 and ends the line.
    if (lineLength_ > shell::kBinLineBreak) {
      text += '\n';
      lineLength_ = 0;
    }
  }
  return text;
}

std::string ByteNumbers::finish() {
  if (lineLength_ == 0) return {};
  lineLength_ = 0;
  return "\n";
}

}  // namespace cli
