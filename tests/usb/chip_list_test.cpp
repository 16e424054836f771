// The listing behind `torvik list`, through the real libftdi1 on emulated
// FT232R boards: every chip with the serial number --device takes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"
#include "ftdi/libftdi/libftdi_driver.h"
#include "ftdi/libftdi/libftdi_list.h"
#include "shell/cli/run_command_line.h"
#include "tests/usb/emulated_chip.h"

namespace {

TEST(ListLibftdiChips, ListsEveryChipWithItsSerialNumberInBusOrder) {
  usb_test::EmulatedChips bus({"VB000001", "KELDRA42"});
  const ftdi::ChipListing listing = ftdi::ListLibftdiChips();
  ASSERT_TRUE(listing.reached) << listing.problem;
  ASSERT_EQ(listing.chips.size(), 2u);
  EXPECT_EQ(listing.chips[0].serial, "VB000001");
  EXPECT_EQ(listing.chips[1].serial, "KELDRA42");
  EXPECT_FALSE(listing.chips[0].description.empty());
  // Listing opens nothing for transfers: the kernel's serial driver stays.
  EXPECT_TRUE(bus.chip(0).kernelDriverBound());
  EXPECT_TRUE(bus.chip(1).kernelDriverBound());

  // The serial a listing shows is the one the driver opens by.
  auto driver = ftdi::MakeLibftdiDriver(listing.chips[1].serial);
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  EXPECT_FALSE(bus.chip(1).kernelDriverBound());
  EXPECT_TRUE(bus.chip(0).kernelDriverBound());
  driver->setBitMode(handle, 0, ftdi::kBitModeReset);
  driver->close(handle);
}

// The tool drives the FT232R alone: another FTDI chip found first on the bus
// (an FT2232, 0403:6010) is neither listed nor opened in its place.
TEST(ListLibftdiChips, OnlyTheFt232rIsListedAndOpened) {
  usb_test::EmulatedChips bus({"FT2232A", "VB000001"});
  bus.chip(0).setProductId(0x6010);
  const ftdi::ChipListing listing = ftdi::ListLibftdiChips();
  ASSERT_TRUE(listing.reached) << listing.problem;
  ASSERT_EQ(listing.chips.size(), 1u);
  EXPECT_EQ(listing.chips[0].serial, "VB000001");

  auto driver = ftdi::MakeLibftdiDriver("");
  ftdi::FtHandle handle = nullptr;
  ASSERT_EQ(driver->open(0, &handle), ftdi::FT_OK);
  EXPECT_FALSE(bus.chip(1).kernelDriverBound()) << "the FT232R is the one opened";
  EXPECT_TRUE(bus.chip(0).kernelDriverBound()) << "the other chip is left alone";
  driver->setBitMode(handle, 0, ftdi::kBitModeReset);
  driver->close(handle);
  EXPECT_EQ(ftdi::MakeLibftdiDriver("FT2232A")->open(0, &handle), ftdi::FT_DEVICE_NOT_FOUND);
}

TEST(ListLibftdiChips, AnEmptyBusIsAnEmptyListing) {
  usb_test::EmulatedChips bus(std::vector<std::string>{});
  const ftdi::ChipListing listing = ftdi::ListLibftdiChips();
  EXPECT_TRUE(listing.reached) << listing.problem;
  EXPECT_TRUE(listing.chips.empty());
}

// A chip's USB strings are the device's to choose, and a device may choose
// escape sequences: `torvik list` shows them as the terminal shows what a
// board sends, in pictures, so that no chip can clear the screen, set the
// window's title or split a line.
TEST(ListLibftdiChips, TorvikListShowsEscapeSequencesInAChipsStringsAsPictures) {
  usb_test::EmulatedChips bus({"A\x1B[2J\x1B]0;owned\x07\r\nB"});
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(cli::RunCommandLine({"list"}, ftdi::DriverChoiceFromEnvironment(), out, err, false), 0)
      << err.str();
  EXPECT_NE(err.str().find("A␛[2J␛]0;owned␇␍␊B  FTDI FT232R USB UART\n"), std::string::npos)
      << err.str();
  EXPECT_EQ(err.str().find('\x1B'), std::string::npos) << "an escape reached the terminal";
  EXPECT_EQ(err.str().find('\x07'), std::string::npos);
  EXPECT_EQ(err.str().find('\r'), std::string::npos);
}

}  // namespace
