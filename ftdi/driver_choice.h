// Which FTDI driver the program uses, chosen once at program start from
// TORVIK_FTDI: unset or "libftdi" for a real chip, "virtual" for the virtual
// board's device process. The program's start reads the choice, the command
// line's --device may name the chip instead, and the driver made from it is
// handed to the logic; nothing below the start looks it up. The start hands
// in the notes too: where a driver's lines go (driver_notes.h).
#pragma once

#include <memory>
#include <string>

#include "ftdi/driver_notes.h"
#include "ftdi/ftdi_driver.h"

namespace ftdi {

struct DriverChoice {
  // TORVIK_FTDI's value, empty when it is unset.
  std::string driver;
  // The real chip's USB serial number when several are attached
  // (TORVIK_FTDI_DEVICE, or --device for one command); empty takes the first.
  std::string device;
};

// TORVIK_FTDI and TORVIK_FTDI_DEVICE of this process, read once.
DriverChoice DriverChoiceFromEnvironment();

// A driver value we do not know gives a driver whose opens fail
// (lastOpenFailure names the value), rather than a real chip the user did
// not ask for. `notes` must outlive the driver.
std::unique_ptr<FtdiDriver> ChooseFtdiDriver(const DriverChoice& choice, DriverNotes& notes);

}  // namespace ftdi
