// The chips the driver TORVIK_FTDI chooses can reach, for a listing: the FTDI
// chips on USB for libftdi, the device process's board for `virtual`.
#pragma once

#include "ftdi/attached_chip.h"

namespace ftdi {

// `value` is TORVIK_FTDI's value, nullptr when it is unset.
ChipListing ListFtdiChips(const char* value);

}  // namespace ftdi
