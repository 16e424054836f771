// The real-chip driver where no chip is attached: it must fail promptly and
// cleanly, and calls on a handle it never gave out must not reach libftdi.
#include "ftdi/libftdi/libftdi_driver.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(LibftdiDriverWithoutChip, OpenFailsAndLeavesNoHandle) {
  auto driver = ftdi::MakeLibftdiDriver();
  ftdi::FtHandle handle = reinterpret_cast<ftdi::FtHandle>(0x1);
  ftdi::FtStatus status = driver->open(0, &handle);
  if (status == ftdi::FT_OK) {
    driver->close(handle);
    GTEST_SKIP() << "an FTDI chip is attached to this machine";
  }
  EXPECT_TRUE(status == ftdi::FT_DEVICE_NOT_FOUND || status == ftdi::FT_DEVICE_NOT_OPENED)
      << status;
  EXPECT_EQ(handle, nullptr);
}

TEST(LibftdiDriverWithoutChip, CallsOnAHandleNotOpenFailWithoutTouchingIt) {
  auto driver = ftdi::MakeLibftdiDriver();
  int notADevice = 0;
  std::uint8_t bytes[4] = {1, 2, 3, 4};
  for (ftdi::FtHandle handle :
       {static_cast<ftdi::FtHandle>(nullptr), static_cast<ftdi::FtHandle>(&notADevice)}) {
    std::uint32_t moved = 99;
    EXPECT_EQ(driver->setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang), ftdi::FT_INVALID_HANDLE);
    EXPECT_EQ(driver->setBaudRate(handle, 9600), ftdi::FT_INVALID_HANDLE);
    EXPECT_EQ(driver->write(handle, bytes, 4, &moved), ftdi::FT_INVALID_HANDLE);
    EXPECT_EQ(moved, 0u);
    moved = 99;
    EXPECT_EQ(driver->read(handle, bytes, 4, &moved), ftdi::FT_INVALID_HANDLE);
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(driver->close(handle), ftdi::FT_INVALID_HANDLE);
  }
  EXPECT_EQ(notADevice, 0);
}

}  // namespace
