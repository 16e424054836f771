// One transfer as the link makes it, straight on a driver: open, mode, rate,
// write, the read-back in synchronous mode, close. For benchmarks that time
// a driver without the link above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ftdi/ftdi_driver.h"

namespace test_support {

// A stream of pin states shaped like a page's: SCK high on every third.
inline std::vector<std::uint8_t> PinStream(std::size_t bytes) {
  std::vector<std::uint8_t> stream(bytes);
  for (std::size_t i = 0; i < bytes; ++i) stream[i] = (i % 3 == 1) ? 0x48 : 0x08;
  return stream;
}

// With `readBack` an exchange (synchronous, 9600), else a page batch
// (asynchronous, 38400).
inline void Transfer(ftdi::FtdiDriver& driver, const std::vector<std::uint8_t>& stream,
                     bool readBack) {
  ftdi::FtHandle handle = nullptr;
  driver.open(0, &handle);
  driver.setBitMode(handle, 0xC8, readBack ? ftdi::kBitModeSyncBang : ftdi::kBitModeAsyncBang);
  driver.setBaudRate(handle, readBack ? 9600 : 38400);
  std::uint32_t count = 0;
  driver.write(handle, stream.data(), static_cast<std::uint32_t>(stream.size()), &count);
  if (readBack) {
    std::vector<std::uint8_t> samples(stream.size());
    driver.read(handle, samples.data(), static_cast<std::uint32_t>(samples.size()), &count);
  }
  driver.close(handle);
}

}  // namespace test_support
