// A reset of the target through the FTDI chip's RESET line, so that the
// program in flash starts again from its first instruction.
#pragma once

#include "isp/programmer.h"

namespace isp {

// RESET low, held, then the lines let go as after programming (pin state
// 0xC8, the chip back to its normal mode). One command: the first failed
// call shows its box. True when every call went through.
bool ResetTarget(Programmer& programmer);

}  // namespace isp
