// What the port needs of one opened serial device. The termios device is the
// real one; tests put their own behind the same operations.
#ifndef SERIALLINE_SERIAL_DEVICE_H
#define SERIALLINE_SERIAL_DEVICE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "serialline/line_settings.h"

namespace serva {

enum class Transfer {
  kDone,      // the byte went out, or one came in
  kTimedOut,  // nothing within the time-out
  kGone,      // the device hung up or vanished (a USB adapter unplugged)
};

enum class ModemLine { kDtr, kRts };

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Raw binary mode with the given rate and framing; false when the device
  // refused them (it then keeps the settings it had).
  virtual bool applyLineSettings(const LineSettings& settings) = 0;
  // Raw binary mode at the rate and framing the device has now: what a port
  // gets whose own settings could not be used, so that no byte is ever
  // echoed, translated or taken as a signal.
  virtual void makeBinary() = 0;
  virtual Transfer readByte(std::uint8_t& byte, std::int64_t timeoutMs) = 0;
  virtual Transfer writeByte(std::uint8_t byte, std::int64_t timeoutMs) = 0;
  virtual void discardOutput() = 0;
  virtual void discardInput() = 0;
  // Bytes received and waiting; nullopt when the query failed.
  virtual std::optional<std::uint32_t> bytesWaiting() = 0;
  // True once the device reports a hang-up; asks without waiting.
  virtual bool hasHungUp() = 0;
  virtual void setModemLine(ModemLine line, bool active) = 0;
  virtual void setBreak(bool on) = 0;
};

// Why a device would not open. kUnmapped is the COM table's answer: no
// device behind the port at all.
enum class OpenRefusal {
  kNone,
  kUnmapped,
  kMissing,       // no such device (an adapter unplugged, a mistyped path)
  kHeld,          // another program holds it: flock, the exclusive flag or a UUCP lock file
  kNoPermission,  // the user may not open it (not in the group dialout)
  kNotSerial,     // not a terminal: an ordinary file, a pipe, /dev/null
};

struct OpenedDevice {
  std::unique_ptr<SerialDevice> device;  // null when refused
  OpenRefusal refusal = OpenRefusal::kNone;
};

class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  // Opens the device for this process alone; no device, and the reason,
  // when it is missing, not a terminal, not permitted or held elsewhere.
  virtual OpenedDevice open(const std::string& path) = 0;
};

}  // namespace serva

#endif
