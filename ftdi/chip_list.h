// The chips the driver TORVIK_FTDI chooses can reach, for a listing: the FTDI
// chips on USB for libftdi, the device process's board for `virtual`.
#pragma once

#include "ftdi/attached_chip.h"
#include "ftdi/driver_choice.h"
#include "ftdi/driver_notes.h"

namespace ftdi {

// Every chip the choice's driver reaches, whichever chip the choice names. A
// line the virtual board sends with its answer goes to `notes`.
ChipListing ListFtdiChips(const DriverChoice& choice, DriverNotes& notes);

}  // namespace ftdi
