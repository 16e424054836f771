// The question a terminal asks the virtual-board device before it opens a
// COM port: where is the board's serial port? Asked and answered without a
// claim on the board, also while another program holds the chip, so that a
// terminal opened during a flash finds its port. A device that takes the
// connection and then says nothing (stopped with SIGSTOP, hung) must not
// hold the terminal: the question has a time limit as a whole, and a stop
// signal ends it too.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace ftdi::remote {

struct PortAnswer {
  enum class Kind {
    kPath,      // `path` is the board's serial port
    kNoDevice,  // no device runs (no socket, or nobody listens on it)
    kNoPort,    // the device runs a board without a serial port
    kBusy,      // the device turned every question away until the limit
    kSilent,    // the device took the question but did not answer in time
    kStopped,   // `stopped` said so before an answer came
  };
  Kind kind = Kind::kNoDevice;
  std::string path;
  // The USB serial number of the board's FT232R, when the device hosts its
  // USB side (programs on the libusb stand-in reach that chip).
  std::string chipSerial;
};

// Asks the device listening on `socketPath`, for at most `limit` in all;
// `stopped` (may be empty) is looked at several times a second while it
// waits.
PortAnswer AskSerialPortPath(const std::filesystem::path& socketPath,
                             std::chrono::milliseconds limit, const std::function<bool()>& stopped);

}  // namespace ftdi::remote
