// Serial devices of Linux: termios, ioctl, flock and poll, all in this one
// place.
#ifndef SERIALLINE_TERMIOS_DEVICE_H
#define SERIALLINE_TERMIOS_DEVICE_H

#include <memory>
#include <string>
#include <vector>

#include "serialline/serial_device.h"

namespace serva {

// The folders where programs that lock a serial device the UUCP way leave
// their LCK..<name> files; on most systems /var/lock leads to /run/lock.
std::vector<std::string> SystemLockFolders();

class TermiosOpener final : public DeviceOpener {
 public:
  explicit TermiosOpener(std::vector<std::string> lockFolders = SystemLockFolders());
  OpenedDevice open(const std::string& path) override;

 private:
  std::vector<std::string> lockFolders_;
};

// Whether a device node is still there: a USB adapter's node goes when it is
// unplugged, a pseudo-terminal's when its master side closes.
bool DeviceNodePresent(const std::string& path);

}  // namespace serva

#endif
