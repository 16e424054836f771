// list: the FTDI chips the chosen driver reaches, one line each with the
// USB serial number that --device and TORVIK_FTDI_DEVICE take.
#pragma once

#include "ftdi/attached_chip.h"
#include "shell/cli/console.h"

namespace cli {

// Exit status 1 when the bus could not be searched; no chip is a result.
int ListCommand(const ftdi::ChipListing& listing, Console& console);

}  // namespace cli
