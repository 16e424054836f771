// Received bytes as `torvik terminal` shows them on a text terminal, with
// their line ends. Firmware ends its lines with CR LF, with LF alone, or with
// a bare CR: Enter in a terminal sends 13, and a program that echoes what it
// gets sends 13 back. A text terminal takes a bare CR as "back to the line's
// start", so every echoed line would overwrite the one before. So a line end
// is one new line whichever way it is written: CR, LF, and the pairs CR LF
// and LF CR each count once. Every other byte is ConsoleCharacterForByte's.
// The window's field shows a CR as its control picture and has no use for
// this.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

class ConsoleLineEnds {
 public:
  // `newLines` false (`torvik terminal --raw`): CR and LF go on as they came,
  // as ConsoleCharacterForByte has them.
  explicit ConsoleLineEnds(bool newLines = true) : newLines_(newLines) {}

  // Appends what `code` shows as: '\n' for a line end, nothing for the
  // second half of a pair.
  void feed(std::uint8_t code, std::u32string& out);

 private:
  bool newLines_;
  // CR or LF when the byte before ended a line, else 0.
  std::uint8_t lastEnd_ = 0;
};

}  // namespace shell
