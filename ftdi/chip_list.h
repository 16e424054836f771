// The chips the driver TORVIK_FTDI chooses can reach, for a listing: the FTDI
// chips on USB for libftdi, the device process's board for `virtual`.
#pragma once

#include "ftdi/attached_chip.h"
#include "ftdi/driver_notes.h"

namespace ftdi {

// `value` is TORVIK_FTDI's value, nullptr when it is unset. A line the
// virtual board sends with its answer goes to `notes`.
ChipListing ListFtdiChips(const char* value, DriverNotes& notes);

}  // namespace ftdi
