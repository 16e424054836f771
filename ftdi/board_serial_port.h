// The board's own serial port: the device of the FT232R's UART, which the
// board's ATmega32 talks on. A terminal without a COM number uses it, and
// reopens it after it went away only while it is still the board's.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"

namespace ftdi {

struct BoardPort {
  enum class Answer {
    kFound,    // `path` is the board's port
    kNoBoard,  // no board runs or is attached, or it has no port
    kSilent,   // the virtual board took the question and did not answer in time
    kBusy,     // the virtual board turned the question away until the limit
    kStopped,  // a stop signal came while the question waited
  };
  Answer answer = Answer::kNoBoard;
  std::string path;
  // libftdi: the chip's USB serial number, which its port is judged by.
  std::string serial;
};

// How long the virtual board gets to say where its port is: long enough for
// a device busy with a transfer, short enough that a stopped device is told
// at once.
inline constexpr std::chrono::milliseconds kBoardPortLimit{3000};

// The port of the board the choice's driver reaches. For `virtual` the device
// process says where its port is; for libftdi the chip the choice names by
// its serial number (else the first one found) is looked up
// by its USB serial number in /dev/serial/by-id, whose names survive the
// kernel detaching and re-attaching the chip's serial driver. `stopped` (may
// be empty) ends a wait for the device.
BoardPort FindBoardSerialPort(const DriverChoice& choice, const std::function<bool()>& stopped);

// The entry of `byIdNames` (the names in /dev/serial/by-id) that is the
// first interface of the chip with this serial number: udev names it
// usb-<maker>_<product>_<serial>-if00-port0.
std::optional<std::string> ByIdNameOfSerial(const std::vector<std::string>& byIdNames,
                                            const std::string& serial);

// The by-id path of the chip with this USB serial number, as udev names it
// now (a real board's ttyUSBn comes back under a new number after every
// programming command).
std::optional<std::string> ChipSerialPortNow(
    const std::string& serial, const std::filesystem::path& byIdFolder = "/dev/serial/by-id");

// The USB serial number of the device the serial device node at `path`
// belongs to, as sysfs (`sysRoot`) has it; nullopt for a node that is no USB
// device's, or one without a serial number. Judged by the node's device
// number, so a link and the node it names give the same answer.
std::optional<std::string> UsbSerialOfNode(const std::string& path,
                                           const std::filesystem::path& sysRoot = "/sys");

}  // namespace ftdi
