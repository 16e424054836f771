// The driver for a real FT232R through libftdi1.
#pragma once

#include <memory>

#include "ftdi/ftdi_driver.h"

namespace ftdi {
std::unique_ptr<FtdiDriver> MakeLibftdiDriver();
}
