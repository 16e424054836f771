// The driver for a real FT232R through libftdi1.
#pragma once

#include <memory>
#include <string>

#include "ftdi/ftdi_driver.h"

namespace ftdi {
// `serial` names the chip by its USB serial number; empty opens the first one.
std::unique_ptr<FtdiDriver> MakeLibftdiDriver(std::string serial = {});
}  // namespace ftdi
