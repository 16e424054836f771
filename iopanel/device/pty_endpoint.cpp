#include "iopanel/device/pty_endpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace iopanel {

PtyEndpoint::~PtyEndpoint() {
  if (slaveKeeper_ >= 0) close(slaveKeeper_);
  if (master_ >= 0) close(master_);
}

bool PtyEndpoint::open(std::string* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    if (error) *error = std::string("kein Pseudo-Terminal zu bekommen: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    if (error)
      *error = std::string("das Pseudo-Terminal hat keinen Namen: ") + std::strerror(errno);
    return false;
  }
  slavePath_ = name;

  // Both ends raw: bytes such as 0x11, 0x13 or 0x0D must pass untouched.
  termios settings{};
  if (tcgetattr(master_, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(master_, TCSANOW, &settings);
  }
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slaveKeeper_ >= 0 && tcgetattr(slaveKeeper_, &settings) == 0) {
    cfmakeraw(&settings);
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    tcsetattr(slaveKeeper_, TCSANOW, &settings);
  }
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

bool PtyEndpoint::clearAbandonedExclusive() {
  int exclusive = 0;
  if (slaveKeeper_ < 0 || ioctl(slaveKeeper_, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) {
    return false;
  }
  // A live holder's flock refuses ours, and its flag stays. The flag is
  // cleared while the lock is ours, so no opener can have taken the port in
  // between and have its own fresh flag cleared.
  if (flock(slaveKeeper_, LOCK_EX | LOCK_NB) != 0) return false;
  const bool cleared = ioctl(slaveKeeper_, TIOCNXCL) == 0;
  flock(slaveKeeper_, LOCK_UN);
  return cleared;
}

}  // namespace iopanel
