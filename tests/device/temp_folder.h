// The device tests' private folders.
#pragma once

#include "tests/support/temp_folder.h"

namespace device_test {
using TempFolder = test_support::TempFolder;
}  // namespace device_test
