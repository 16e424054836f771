// Which FTDI driver the program uses, chosen once at program start from
// TORVIK_FTDI: unset or "libftdi" for a real chip, "virtual" for the virtual
// board's device process. The program's main makes the choice and hands the
// driver to the logic; nothing below main looks it up.
#pragma once

#include <memory>
#include <string_view>

#include "ftdi/ftdi_driver.h"

namespace ftdi {

// `value` is TORVIK_FTDI's value, nullptr when it is unset. A value we do not
// know gives a driver whose opens fail (lastOpenFailure names the value),
// rather than a real chip the user did not ask for.
// `device`, TORVIK_FTDI_DEVICE's value, names the real chip by its USB serial
// number when several are attached; nullptr or empty takes the first.
std::unique_ptr<FtdiDriver> ChooseFtdiDriver(const char* value, const char* device = nullptr);

// ChooseFtdiDriver over this process's TORVIK_FTDI and TORVIK_FTDI_DEVICE.
std::unique_ptr<FtdiDriver> FtdiDriverFromEnvironment();

}  // namespace ftdi
