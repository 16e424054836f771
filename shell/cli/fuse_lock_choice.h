// What `torvik fuses` with values and `torvik lock` were asked for: plain
// values the parser fills and the commands act on.
#pragma once

#include "isp/fuse_presets.h"

namespace cli {

// fuses --low 0xNN --high 0xNN, or --explain LOW HIGH.
struct FuseValuesChoice {
  bool given = false;    // values instead of a preset
  bool explain = false;  // only show them in words, without the board
  bool force = false;    // write a pair that could leave the chip deaf to this board
  isp::FusePreset values{};
};

// lock MODE [--blb0 M] [--blb1 M]: the modes as the datasheet numbers them.
struct LockChoice {
  int mode = 1;             // LB: 1 to 3
  int applicationMode = 0;  // BLB0: 1 to 4; 0 when not given
  int bootMode = 0;         // BLB1: 1 to 4; 0 when not given
  bool force = false;       // mode 3, which locks reading too
};

}  // namespace cli
