// The board's own serial port: the device of the FT232R's UART, which the
// board's ATmega32 talks on. A terminal without a COM number uses it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/driver_choice.h"
#include "ftdi/driver_notes.h"

namespace ftdi {

// The port of the board the choice's driver reaches. For `virtual` the device
// process says where its port is; for libftdi the chip the choice names by
// its serial number (else the first one found) is looked up
// by its USB serial number in /dev/serial/by-id, whose names survive the
// kernel detaching and re-attaching the chip's serial driver. nullopt when
// no board, or no port of it, is found. A line the virtual board sends with
// its answer goes to `notes`.
std::optional<std::string> BoardSerialPort(const DriverChoice& choice, DriverNotes& notes);

// The entry of `byIdNames` (the names in /dev/serial/by-id) that is the
// first interface of the chip with this serial number: udev names it
// usb-<maker>_<product>_<serial>-if00-port0.
std::optional<std::string> ByIdNameOfSerial(const std::vector<std::string>& byIdNames,
                                            const std::string& serial);

}  // namespace ftdi
