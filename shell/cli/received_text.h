// Received bytes as the port commands print them: as text, converted from
// Windows-1252 to the user's locale with the control codes but CR, LF, TAB
// and BS shown as the Terminal tab shows them, so that a program's escape
// sequences cannot drive the user's terminal; or as the tab's decimal
// numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/terminal/console_line_ends.h"

namespace cli {

// monitor's text: CR and LF as they came.
std::string ConsoleText(const std::vector<std::uint8_t>& bytes);

// terminal's text: every line end a new line (see ConsoleLineEnds), or with
// `raw` CR and LF as they came. A pair split between two calls still counts
// once.
class ReceivedText {
 public:
  explicit ReceivedText(bool raw) : lineEnds_(!raw) {}
  std::string add(const std::vector<std::uint8_t>& bytes);

 private:
  shell::ConsoleLineEnds lineEnds_;
};

// The numbers as "Bytes empfangen" shows them: each followed by a space, a
// line ended once it passes 40 characters.
class ByteNumbers {
 public:
  std::string add(const std::vector<std::uint8_t>& bytes);
  // The end of the line still open, if any.
  std::string finish();

 private:
  std::size_t lineLength_ = 0;
};

}  // namespace cli
