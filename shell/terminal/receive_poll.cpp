#include "shell/terminal/receive_poll.h"

#include <string>

namespace shell {

int ReceivePoll(TerminalState& state, serva::ComPort& port, MemoLines& binIn, MemoLines& textIn) {
  int handled = 0;
  while (port.inBuffer() > 0) {
    const std::int32_t n = port.readByte();
    ++handled;

    std::string bin = binIn.line(state.BinInLine);
    bin += std::to_string(n);
    bin += ' ';
    binIn.replaceLine(state.BinInLine, bin);
    if (bin.size() > kBinLineBreak) {
      binIn.appendLine();
      state.BinInLine = binIn.lineCount() - 1;
    }

    if (n != 10) {
      // A read that failed although bytes were counted gives -1, whose low
      // 8 bits are the character 255. A 0 ends an 8-bit text where it stands,
      // so it adds nothing to the line.
      const auto code = static_cast<unsigned char>(n & 0xFF);
      if (code != 0) {
        std::string text = textIn.line(state.TextInLine);
        text += static_cast<char>(code);
        textIn.replaceLine(state.TextInLine, text);
      }
    }
    if (n == 13) {
      textIn.appendLine();
      ++state.TextInLine;
    }
    if (textIn.line(state.TextInLine).size() > kTextLineBreak) {
      textIn.appendLine();
      ++state.TextInLine;
    }

    if (port.inBuffer() > kPurgeAbove) port.clearBuffer();

    // A port that counts bytes it then cannot deliver would keep this loop,
    // and with it the window, busy for ever; the next tick asks again.
    if (n == -1) break;
  }
  return handled;
}

}  // namespace shell
