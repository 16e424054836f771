// Which /dev/serial/by-id entry is the board's FT232R: udev's name for the
// first interface of the chip with that USB serial number, and no other.
#include "ftdi/board_serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/recorded_notes.h"

namespace {

TEST(BoardSerialPort, TheByIdNameOfTheChipsFirstInterface) {
  const std::vector<std::string> names = {
      "usb-Prolific_USB-Serial_A12345X-if00-port0",     // another serial number
      "usb-FTDI_FT2232H_A12345-if01-port0",             // a second interface
      "usb-FTDI_FT232R_USB_UART_A12345-if00-port0",     // the board
      "usb-Arduino__www.arduino.cc__0043_A12345-if00",  // no port suffix
      "pci-0000:00:14.0-usb-0:2:1.0-port0",             // a by-path style name
  };
  EXPECT_EQ(ftdi::ByIdNameOfSerial(names, "A12345"), "usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
  EXPECT_EQ(ftdi::ByIdNameOfSerial(names, "12345"), std::nullopt) << "not a serial's tail";
  EXPECT_EQ(ftdi::ByIdNameOfSerial(names, "B999"), std::nullopt);
  EXPECT_EQ(ftdi::ByIdNameOfSerial(names, ""), std::nullopt);
  EXPECT_EQ(ftdi::ByIdNameOfSerial({}, "A12345"), std::nullopt);
}

// Neither a driver that is not known nor a virtual board that is not
// running gives a port.
TEST(BoardSerialPort, NoBoardNoPort) {
  test_support::RecordedNotes notes;
  EXPECT_EQ(ftdi::BoardSerialPort({"parallel", ""}, notes), std::nullopt);
  char runtime[] = "/tmp/board-port-XXXXXX";  // a runtime folder of its own, empty
  ASSERT_NE(::mkdtemp(runtime), nullptr);
  ::setenv("XDG_RUNTIME_DIR", runtime, 1);
  EXPECT_EQ(ftdi::BoardSerialPort({"virtual", ""}, notes), std::nullopt);
  ::rmdir(runtime);
}

}  // namespace
