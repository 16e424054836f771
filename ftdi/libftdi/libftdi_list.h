// The FTDI chips libftdi1 finds on USB (vendor 0x0403, the usual product
// IDs), with the strings each one reports; nothing is opened for transfers.
#pragma once

#include "ftdi/attached_chip.h"

namespace ftdi {

ChipListing ListLibftdiChips();

}  // namespace ftdi
