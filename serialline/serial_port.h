// The one COM port a process holds: opening from a port description, the
// byte transfers, and what is left once the device has gone.
#ifndef SERIALLINE_SERIAL_PORT_H
#define SERIALLINE_SERIAL_PORT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serialline/serial_device.h"

namespace serva {

// Maps a port number 1..999 to a device path, or nullopt for none.
using PortResolver = std::function<std::optional<std::string>(int comNumber)>;

// Lets the given number of milliseconds pass without using the processor.
using Pause = std::function<void(std::int64_t ms)>;
void SleepFor(std::int64_t ms);

class SerialPort {
 public:
  SerialPort(PortResolver resolver, DeviceOpener& opener, Pause pause = SleepFor);

  // 1 when the device was opened and took its line settings, else 0. A
  // device that opened but could not use its settings stays held: after a
  // settings part that cannot be read, in binary mode at the rate and
  // framing it had; after settings the device refused, with all it had.
  std::int32_t open(const char* description);
  void setTimeouts(std::int32_t t);
  void close();
  void sendByte(std::int32_t value);
  std::int32_t readByte();
  void clearBuffer();
  std::uint32_t inBuffer();
  void setRts(std::int32_t on);
  void setBreak(std::int32_t on);

  bool isHeld() const { return device_ != nullptr; }

 private:
  // A held device that has hung up stays held until close or open, but no
  // longer reached: a read lets its time-out pass and gives -1, every other
  // operation does nothing.
  bool usable() const { return device_ && !gone_; }
  void noteTransfer(Transfer result);

  PortResolver resolver_;
  DeviceOpener& opener_;
  Pause pause_;
  std::unique_ptr<SerialDevice> device_;
  bool gone_ = false;
  std::int32_t timeoutMs_ = 0;
};

}  // namespace serva

#endif
