// The receive poll of Timer1: every waiting byte is shown as a number in
// MemoBinIn and as a character in MemoTextIn.
#pragma once

#include "serialline/com_port.h"
#include "shell/terminal/memo_lines.h"
#include "shell/terminal/terminal_state.h"

namespace shell {

// A byte line is broken once it passes this many characters, a text line too.
inline constexpr std::size_t kBinLineBreak = 40;
inline constexpr std::size_t kTextLineBreak = 25;
// More bytes than this waiting after one was shown: both port buffers go.
inline constexpr std::uint32_t kPurgeAbove = 500;

// Handles bytes while the port reports any waiting; returns how many it read.
// A failed read is shown like a byte (-1) and ends the tick.
int ReceivePoll(TerminalState& state, serva::ComPort& port, MemoLines& binIn, MemoLines& textIn);

}  // namespace shell
