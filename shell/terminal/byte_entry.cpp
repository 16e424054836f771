#include "shell/terminal/byte_entry.h"

#include <limits>

namespace shell {

void EnterDecimalKey(TerminalState& state, std::uint8_t key, serva::ComPort& port) {
  if (key >= '0' && key <= '9') {
    // Ten digits or more would run past a 32-bit integer; the value sticks at
    // the largest one instead, and Enter sends 255 for it like for any value
    // above 255.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t digit = key - '0';
    if (state.BinOutValue > (kMax - digit) / 10) {
      state.BinOutValue = kMax;
    } else {
      state.BinOutValue = state.BinOutValue * 10 + digit;
    }
  } else if (key == kEnterCode) {
    if (state.BinOutValue > 255) state.BinOutValue = 255;
    port.sendByte(state.BinOutValue);
    state.BinOutValue = 0;
  }
}

void SendTextKey(std::uint8_t key, serva::ComPort& port) {
  port.sendByte(key);
}

}  // namespace shell
