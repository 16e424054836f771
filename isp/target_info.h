// What the target tells about itself in one programming-mode session: its
// fuse and lock bytes. Nothing is written; the target runs again afterwards.
#pragma once

#include "isp/fuse_read.h"
#include "isp/programmer.h"

namespace isp {

struct TargetInfo {
  FuseBytes fuses{};
};

// Enter programming mode, read, always LeaveProgramming. True when the
// target echoed Programming Enable and no chip call failed; `info` holds
// the bytes only then.
bool ReadTargetInfo(Programmer& programmer, TargetInfo* info);

}  // namespace isp
