#include "virtualboard/device/pty_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vboard::device {

std::uint32_t BaudFromSpeed(unsigned speedCode) {
  struct Entry {
    speed_t code;
    std::uint32_t baud;
  };
  static constexpr Entry kTable[] = {
      {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
      {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
      {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
      {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
      {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
      {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
      {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
  };
  for (const Entry& e : kTable) {
    if (e.code == speedCode) return e.baud;
  }
  return 0;
}

PtyPort::~PtyPort() {
  if (slaveFd_ >= 0) ::close(slaveFd_);
  if (masterFd_ >= 0) ::close(masterFd_);
}

bool PtyPort::open(std::string* error) {
  masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
    *error = std::string("pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (::ptsname_r(masterFd_, name, sizeof name) != 0) {
    *error = std::string("ptsname: ") + std::strerror(errno);
    return false;
  }
  slavePath_ = name;
  slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slaveFd_ < 0) {
    *error = slavePath_ + ": " + std::strerror(errno);
    return false;
  }
  // A serial port carries raw bytes; start at 9600 8N1 like the chip after
  // power-up, until the terminal says otherwise.
  termios tio{};
  ::tcgetattr(slaveFd_, &tio);
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  ::tcsetattr(slaveFd_, TCSANOW, &tio);
  return true;
}

std::uint32_t PtyPort::terminalRate() const {
  termios tio{};
  if (slaveFd_ < 0 || ::tcgetattr(slaveFd_, &tio) != 0) return 0;
  return BaudFromSpeed(::cfgetospeed(&tio));
}

void PtyPort::send(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(masterFd_, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
}

}  // namespace vboard::device
