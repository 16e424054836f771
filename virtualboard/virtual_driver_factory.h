// The driver behind TORVIK_FTDI=virtual.
#pragma once

#include <memory>

#include "isp/ftdi_driver.h"

namespace vboard {
std::unique_ptr<isp::FtdiDriver> MakeVirtualFtdiDriver();
}
