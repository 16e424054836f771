/*
 * Holds both ends of a pseudo-terminal: bytes go out through the master, while the line's settings
 * are read from the slave, where what the terminal program set is visible. open() has to succeed
 * first; until the slave is open the rate reads as 0.
 */
#include "virtualboard/device/pty_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/pseudo_terminal.h"
#include "base/system_error.h"
#include "serialline/baud_rates.h"

namespace vboard::device {

PtyPort::~PtyPort() {
  if (slaveFd_ >= 0) ::close(slaveFd_);
  if (masterFd_ >= 0) ::close(masterFd_);
}

bool PtyPort::open(std::string* error) {
  masterFd_ = base::OpenPseudoTerminal(O_NONBLOCK | O_CLOEXEC, &slavePath_);
  if (masterFd_ < 0) {
    *error = "Pseudo-Terminal: " + base::SystemErrorText(errno);
    return false;
  }
  slaveFd_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The master stays open in masterFd_ on this path; the destructor closes it.
  if (slaveFd_ < 0) {
    *error = slavePath_ + ": " + base::SystemErrorText(errno);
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
  return base::ClearAbandonedExclusive(slaveFd_);
}

void PtyPort::send(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(masterFd_, data, count);
    if (n < 0 && errno == EINTR) continue;
    // A full buffer gives EAGAIN here, which drops the rest instead of blocking the caller; a
    // short write goes round again with what is left.
    if (n <= 0) return;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
}

}  // namespace vboard::device
