// The three signature bytes (Read Signature byte: 30 00 b 00, the byte comes
// out during the fourth byte). The upload reads them before Chip Erase, so a
// target that is not an ATmega32, or one that does not answer, loses nothing.
#pragma once

#include <string>

#include "isp/atmega32.h"
#include "isp/programmer.h"

namespace isp {

// Reads bytes 0, 1 and 2; the target must be in programming mode.
Signature ReadSignature(IspLink& link);

// Empty for an ATmega32; otherwise the text of the error box.
std::string SignatureProblem(const Signature& signature);

// Reads the signature and shows the box when it is not an ATmega32's.
bool CheckTargetSignature(Programmer& programmer);

}  // namespace isp
