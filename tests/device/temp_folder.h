// The journey test's name for private folders, until it includes
// tests/support/temp_folder.h itself.
#pragma once

#include "tests/support/temp_folder.h"

namespace device_test {
using TempFolder = test_support::TempFolder;
}  // namespace device_test
