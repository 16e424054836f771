// Which /dev/serial/by-id entry is the board's FT232R: udev's name for the
// first interface of the chip with that USB serial number, and no other; and
// which USB serial number a serial device node belongs to, as sysfs says it.
#include "ftdi/board_serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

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

  test_support::TempFolder byId;
  for (const std::string& name : names) std::ofstream(byId.path() / name) << "";
  EXPECT_EQ(ftdi::ChipSerialPortNow("A12345", byId.path()),
            (byId.path() / "usb-FTDI_FT232R_USB_UART_A12345-if00-port0").string());
  EXPECT_EQ(ftdi::ChipSerialPortNow("B999", byId.path()), std::nullopt);
  EXPECT_EQ(ftdi::ChipSerialPortNow("A12345", byId.path() / "absent"), std::nullopt);
}

// Neither a driver that is not known nor a virtual board that is not
// running gives a port.
TEST(BoardSerialPort, NoBoardNoPort) {
  EXPECT_EQ(ftdi::FindBoardSerialPort({"parallel", ""}, {}).answer,
            ftdi::BoardPort::Answer::kNoBoard);
  test_support::TempFolder runtime;  // a runtime folder of its own, empty
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(ftdi::FindBoardSerialPort({"virtual", ""}, {}).answer,
            ftdi::BoardPort::Answer::kNoBoard);
}

// A sysfs of its own: /dev/null (character device 1:3) stands for a ttyUSB
// node, and sys/dev/char/1:3 leads to the tty below a USB device, as the
// kernel lays it out: device 1-2 with its serial file, its interface
// 1-2:1.0 without one, and the root hub usb1 above it with a serial of its
// own.
class UsbSerialOfNode : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path usb = sys_.path() / "devices/pci0000:00/0000:00:14.0/usb1";
    device_ = usb / "1-2";
    const fs::path tty = device_ / "1-2:1.0/ttyUSB0/tty/ttyUSB0";
    fs::create_directories(tty);
    for (const fs::path& folder : {usb, device_}) std::ofstream(folder / "idVendor") << "0403\n";
    std::ofstream(usb / "serial") << "0000:00:14.0\n";
    fs::create_directories(sys_.path() / "dev/char");
    fs::create_directory_symlink(fs::relative(tty, sys_.path() / "dev/char"),
                                 sys_.path() / "dev/char/1:3");
  }

  test_support::TempFolder sys_;
  fs::path device_;
};

TEST_F(UsbSerialOfNode, IsTheSerialOfTheUsbDeviceTheTtyHangsOff) {
  std::ofstream(device_ / "serial") << "A12345\n";
  EXPECT_EQ(ftdi::UsbSerialOfNode("/dev/null", sys_.path()), "A12345");
  const fs::path link = sys_.path() / "board-port";
  fs::create_symlink("/dev/null", link);
  EXPECT_EQ(ftdi::UsbSerialOfNode(link.string(), sys_.path()), "A12345") << "a by-id link";
  EXPECT_EQ(ftdi::UsbSerialOfNode("/dev/zero", sys_.path()), std::nullopt) << "another device";
  EXPECT_EQ(ftdi::UsbSerialOfNode((device_ / "serial").string(), sys_.path()), std::nullopt)
      << "a file is no device node";
  EXPECT_EQ(ftdi::UsbSerialOfNode("/dev/absent", sys_.path()), std::nullopt);
}

TEST_F(UsbSerialOfNode, ADeviceWithoutASerialNumberHasNoneNotItsHubs) {
  EXPECT_EQ(ftdi::UsbSerialOfNode("/dev/null", sys_.path()), std::nullopt);
}

}  // namespace
