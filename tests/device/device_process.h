// The journey test's name for the device launcher, until it includes
// tests/support/device_process.h itself.
#pragma once

#include "tests/support/device_process.h"

namespace device_test {
using DeviceProcess = test_support::DeviceProcess;
}  // namespace device_test
