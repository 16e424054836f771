// The terminal's own state, one instance in the window. All three start at 0.
#pragma once

#include <cstdint>

namespace shell {

struct TerminalState {
  std::int32_t BinOutValue = 0;  // decimal value typed so far into MemoBinOut
  std::int32_t BinInLine = 0;    // line of MemoBinIn that received numbers go to
  std::int32_t TextInLine = 0;   // line of MemoTextIn that received characters go to
};

}  // namespace shell
