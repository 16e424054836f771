// A program on the libusb stand-in that claims the chip holds the board
// folder's board.lock, as the virtual-board process does, so that two
// programs never program the same flash.bin at once.
#include <gtest/gtest.h>
#include <libusb.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <utility>

#include "tests/support/device_process.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"
#include "virtualboard/virtual_board.h"

namespace {

class BoardLockOnClaim : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", board_.path().c_str(), 1);
    vboard::TheEmulatedUsbBus().clear();
    vboard::TheEmulatedUsbBus().plug(board_.path(), "VB000001");
    ASSERT_EQ(libusb_init(&ctx_), 0);
    handle_ = libusb_open_device_with_vid_pid(ctx_, 0x0403, 0x6001);
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(libusb_set_auto_detach_kernel_driver(handle_, 1), 0);
  }
  void TearDown() override {
    if (handle_ != nullptr) libusb_close(handle_);
    libusb_exit(ctx_);
    vboard::TheEmulatedUsbBus().clear();
  }

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  libusb_context* ctx_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
};

TEST_F(BoardLockOnClaim, ADeviceProcessOnTheFolderMakesTheClaimBusyUntilItStops) {
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(device.started());
  EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_ERROR_BUSY);
  // Nothing was taken from ftdi_sio for the failed claim.
  EXPECT_TRUE(vboard::TheEmulatedUsbBus().devices().at(0)->kernelDriverBound());

  EXPECT_EQ(WEXITSTATUS(device.stop()), 0);
  EXPECT_EQ(libusb_claim_interface(handle_, 0), 0);
  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
}

TEST_F(BoardLockOnClaim, AClaimedChipKeepsADeviceProcessFromTheFolderUntilReleased) {
  ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
  testing::internal::CaptureStderr();
  test_support::DeviceProcess refused(VIRTUAL_BOARD_EXE);
  EXPECT_FALSE(refused.started());
  refused.stop();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ein Programm am libusb-Ersatz benutzt das Board in " +
                      board_.path().string() + " schon"),
            std::string::npos)
      << said;

  // A second chip on the same folder in this process is refused too.
  vboard::TheEmulatedUsbBus().plug(board_.path(), "VB000002");
  libusb_device_handle* second = nullptr;
  libusb_device** list = nullptr;
  ASSERT_EQ(libusb_get_device_list(ctx_, &list), 2);
  ASSERT_EQ(libusb_open(list[1], &second), 0);
  libusb_free_device_list(list, 1);
  ASSERT_EQ(libusb_set_auto_detach_kernel_driver(second, 1), 0);
  EXPECT_EQ(libusb_claim_interface(second, 0), LIBUSB_ERROR_BUSY);

  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
  EXPECT_EQ(libusb_claim_interface(second, 0), 0);
  libusb_close(second);  // closing gives the claim, and the lock, back
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  EXPECT_TRUE(device.started());
}

// The chip is one for every program: flash, EEPROM and fuses another program
// wrote while it held the folder are what a later claim here finds, although
// this process saw the board before.
TEST_F(BoardLockOnClaim, AClaimFindsWhatAnotherProgramWroteMeanwhile) {
  vboard::VirtualBoard& board = vboard::TheEmulatedUsbBus().devices().at(0)->board();
  ASSERT_EQ(board.flash()[0], 0xFF);
  std::string flash(32768, '\xff');
  flash[0] = '\x0c';
  std::string eeprom(1024, '\xff');
  eeprom[1] = '\x42';
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"flash.bin", flash},
                                    {"eeprom.bin", eeprom},
                                    {"fuses.txt", "low=0xA4\nhigh=0xDF\nlock=0xFE\n"}}) {
    std::ofstream(board_.path() / name, std::ios::binary | std::ios::trunc) << bytes;
  }

  ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
  EXPECT_EQ(board.flash()[0], 0x0C);
  EXPECT_EQ(board.eeprom()[1], 0x42);
  EXPECT_EQ(board.fuseLow(), 0xA4);
  EXPECT_EQ(board.fuseHigh(), 0xDF);
  EXPECT_EQ(board.lockBits(), 0xFE);
  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
}

}  // namespace
