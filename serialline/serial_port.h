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

class SerialPort {
 public:
  SerialPort(PortResolver resolver, DeviceOpener& opener);

  // 1 when the device was opened and took its line settings, else 0. A
  // device that opened but refused its settings stays held.
  std::int32_t Open(const char* description);
  void SetTimeouts(std::int32_t t);
  void Close();
  void SendByte(std::int32_t value);
  std::int32_t ReadByte();
  void ClearBuffer();
  std::uint32_t InBuffer();
  void SetRts(std::int32_t on);
  void SetBreak(std::int32_t on);

  bool IsHeld() const { return device_ != nullptr; }

 private:
  // A held device that has hung up stays held until Close or Open, but no
  // longer reached: no waits, no retries.
  bool Usable() const { return device_ && !gone_; }
  void NoteTransfer(Transfer result);

  PortResolver resolver_;
  DeviceOpener& opener_;
  std::unique_ptr<SerialDevice> device_;
  bool gone_ = false;
  std::int32_t timeoutMs_ = 0;
};

}  // namespace serva

#endif
