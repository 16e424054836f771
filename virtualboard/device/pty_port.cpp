#include "virtualboard/device/pty_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "serialline/baud_rates.h"

namespace vboard::device {

PtyPort::~PtyPort() {
  if (slaveFd_ >= 0) ::close(slaveFd_);
  if (masterFd_ >= 0) ::close(masterFd_);
}

bool PtyPort::open(std::string* error) {
  masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
    *error = std::string("Pseudo-Terminal: ") + std::strerror(errno);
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
  return serva::BaudOf(::cfgetospeed(&tio)).value_or(0);
}

bool PtyPort::clearAbandonedExclusive() {
  int exclusive = 0;
  if (slaveFd_ < 0 || ::ioctl(slaveFd_, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) {
    return false;
  }
  // A live holder's flock refuses ours, and its flag stays. The flag is
  // cleared while the lock is ours, so no opener can have taken the port in
  // between and have its own fresh flag cleared.
  if (::flock(slaveFd_, LOCK_EX | LOCK_NB) != 0) return false;
  const bool cleared = ::ioctl(slaveFd_, TIOCNXCL) == 0;
  ::flock(slaveFd_, LOCK_UN);
  return cleared;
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
