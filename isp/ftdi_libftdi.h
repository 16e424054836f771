// The driver for a real FT232R through libftdi1.
#pragma once

#include <memory>

#include "isp/ftdi_driver.h"

namespace isp {
std::unique_ptr<FtdiDriver> MakeLibftdiDriver();
}
