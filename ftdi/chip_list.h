// The chips the driver TORVIK_FTDI chooses can reach, for a listing: the FTDI
// chips on USB for libftdi, the device process's board for `virtual`.
#pragma once

#include "ftdi/attached_chip.h"
#include "ftdi/driver_choice.h"

namespace ftdi {

// Every chip the choice's driver reaches, whichever chip the choice names.
ChipListing ListFtdiChips(const DriverChoice& choice);

}  // namespace ftdi
