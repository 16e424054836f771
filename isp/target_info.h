// What the target tells about itself in one programming-mode session: its
// signature, fuse and lock bytes. Nothing is written; the target runs again
// afterwards.
#pragma once

#include "isp/eeprom_image.h"
#include "isp/fuse_read.h"
#include "isp/programmer.h"
#include "isp/target_signature.h"

namespace isp {

struct TargetInfo {
  Signature signature{};
  FuseBytes fuses{};
  // The EEPROM, read when the chip is an ATmega32 whose lock bits let it be
  // read (not mode 3, where every byte reads 0xFF).
  bool eepromRead = false;
  EepromImage::Bytes eeprom{};
};

// Enter programming mode, read, always LeaveProgramming. True when the
// target echoed Programming Enable and no chip call failed; `info` holds
// the bytes only then. The signature is read, not judged: the caller says
// what it means (SignatureProblem).
bool ReadTargetInfo(Programmer& programmer, TargetInfo* info);

}  // namespace isp
