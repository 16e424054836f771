// The flash image a HEX file describes, read independently of the board
// tool's loader, so that a test can compare what the board holds with what
// the file says: 32 KB, 0xFF where the file puts no data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace device_test {

// Empty when the file cannot be read or holds a malformed record.
std::vector<std::uint8_t> ReadHexImage(const std::filesystem::path& file);

}  // namespace device_test
