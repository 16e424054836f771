// Emptying the terminal: the Clear button, and entering the "Terminal" tab.
#pragma once

#include "shell/terminal/memo_lines.h"
#include "shell/terminal/terminal_state.h"

namespace shell {

struct TerminalFields {
  MemoLines& MemoBinIn;
  MemoLines& MemoBinOut;
  MemoLines& MemoTextIn;
  MemoLines& MemoTextOut;
};

// Clear: empties the four fields and starts both received fields at line 0.
// Digits typed into MemoBinOut so far still count towards the next Enter.
void ClearTerminal(TerminalState& state, TerminalFields fields);

// Entering the tab: as Clear, and the typed value starts over as well.
void ResetTerminal(TerminalState& state, TerminalFields fields);

}  // namespace shell
