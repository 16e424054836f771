// Serial devices of Linux: termios, ioctl, flock and poll, all in this one
// place.
#ifndef SERIALLINE_TERMIOS_DEVICE_H
#define SERIALLINE_TERMIOS_DEVICE_H

#include <memory>
#include <string>

#include "serialline/serial_device.h"

namespace serva {

class TermiosOpener final : public DeviceOpener {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string& path) override;
};

}  // namespace serva

#endif
