// A reset of the target through the FTDI chip's RESET line, so that the
// program in flash starts again from its first instruction.
#pragma once

#include <functional>

#include "isp/programmer.h"

namespace isp {

// RESET low, held, then the lines let go as after programming (pin state
// 0xC8, the chip back to its normal mode). One command: the first failed
// call shows its box. `whileHeld`, if given, runs while the target is held,
// when nothing of the old run can still arrive and nothing of the new one
// has (a terminal empties its input there). True when every call went
// through.
bool ResetTarget(Programmer& programmer, const std::function<void()>& whileHeld = {});

}  // namespace isp
