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
  virtual bool ApplyLineSettings(const LineSettings& settings) = 0;
  virtual Transfer ReadByte(std::uint8_t& byte, std::int64_t timeoutMs) = 0;
  virtual Transfer WriteByte(std::uint8_t byte, std::int64_t timeoutMs) = 0;
  virtual void DiscardOutput() = 0;
  virtual void DiscardInput() = 0;
  // Bytes received and waiting; nullopt when the query failed.
  virtual std::optional<std::uint32_t> BytesWaiting() = 0;
  // True once the device reports a hang-up; asks without waiting.
  virtual bool HasHungUp() = 0;
  virtual void SetModemLine(ModemLine line, bool active) = 0;
  virtual void SetBreak(bool on) = 0;
};

class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  // Opens the device for this process alone; nullptr when it is missing,
  // not a terminal, or held by another program.
  virtual std::unique_ptr<SerialDevice> Open(const std::string& path) = 0;
};

}  // namespace serva

#endif
