/*
 * Empties the terminal's fields and restarts its counters, the full reset building on the plain
 * clear.
 */
#include "shell/terminal/terminal_clear.h"

namespace shell {

void ClearTerminal(TerminalState& state, TerminalFields fields) {
  fields.MemoBinIn.empty();
  fields.MemoBinOut.empty();
  fields.MemoTextIn.empty();
  fields.MemoTextOut.empty();
  // Stale indices would point ReceivePoll at lines just removed.
  state.BinInLine = 0;
  state.TextInLine = 0;
}

void ResetTerminal(TerminalState& state, TerminalFields fields) {
  state.BinOutValue = 0;
  ClearTerminal(state, fields);
}

}  // namespace shell
