// What a typed character does in the two sending fields.
#pragma once

#include <cstdint>

#include "serialline/com_port.h"
#include "shell/terminal/terminal_state.h"

namespace shell {

inline constexpr std::uint8_t kEnterCode = 13;
inline constexpr std::uint8_t kBackspaceCode = 8;

// MemoBinOut: digits build BinOutValue, Enter sends it (at most 255) and
// starts over; every other character changes nothing.
void EnterDecimalKey(TerminalState& state, std::uint8_t key, serva::ComPort& port);

// MemoTextOut: every character goes out as it is typed.
void SendTextKey(std::uint8_t key, serva::ComPort& port);

}  // namespace shell
