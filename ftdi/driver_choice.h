// Which FTDI driver the program uses, chosen once at program start from
// TORVIK_FTDI: unset or "libftdi" for a real chip, "virtual" for the virtual
// board's device process. The program's main makes the choice and hands the
// driver to the logic; nothing below main looks it up. Main hands in the
// notes too: where a driver's lines go (driver_notes.h).
#pragma once

#include <memory>
#include <string_view>

#include "ftdi/driver_notes.h"
#include "ftdi/ftdi_driver.h"

namespace ftdi {

// `value` is TORVIK_FTDI's value, nullptr when it is unset. A value we do not
// know gives a driver whose opens fail (lastOpenFailure names the value),
// rather than a real chip the user did not ask for.
// `device`, TORVIK_FTDI_DEVICE's value, names the real chip by its USB serial
// number when several are attached; nullptr or empty takes the first.
// `notes` must outlive the driver.
std::unique_ptr<FtdiDriver> ChooseFtdiDriver(DriverNotes& notes, const char* value,
                                             const char* device = nullptr);

// ChooseFtdiDriver over this process's TORVIK_FTDI and TORVIK_FTDI_DEVICE.
std::unique_ptr<FtdiDriver> FtdiDriverFromEnvironment(DriverNotes& notes);

}  // namespace ftdi
