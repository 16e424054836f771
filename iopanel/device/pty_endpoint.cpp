/*
 * Opens a pseudo-terminal, makes both ends raw and keeps the slave end open beside the master
 * until destruction. open() has to succeed before the master descriptor and slave path are of use.
 */
#include "iopanel/device/pty_endpoint.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/pseudo_terminal.h"
#include "base/system_error.h"

namespace iopanel {

PtyEndpoint::~PtyEndpoint() {
  if (slaveKeeper_ >= 0) close(slaveKeeper_);
  if (master_ >= 0) close(master_);
}

bool PtyEndpoint::open(std::string* error) {
  master_ = base::OpenPseudoTerminal(O_CLOEXEC, &slavePath_);
  if (master_ < 0) {
    if (error) *error = "kein Pseudo-Terminal zu bekommen: " + base::SystemErrorText(errno);
    return false;
  }

  // Both ends raw: bytes such as 0x11, 0x13 or 0x0D must pass untouched.
  termios settings{};
  if (tcgetattr(master_, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(master_, TCSANOW, &settings);
  }
  // O_NOCTTY keeps this terminal from becoming the process's controlling terminal.
  slaveKeeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveKeeper_ >= 0 && tcgetattr(slaveKeeper_, &settings) == 0) {
    cfmakeraw(&settings);
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    tcsetattr(slaveKeeper_, TCSANOW, &settings);
  }
  // Non-blocking, so a full buffer makes a write fail with EAGAIN instead of stalling the device's
  // loop.
  const int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

bool PtyEndpoint::clearAbandonedExclusive() {
  return base::ClearAbandonedExclusive(slaveKeeper_);
}

}  // namespace iopanel
