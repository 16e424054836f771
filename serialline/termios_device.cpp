#include "serialline/termios_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "serialline/baud_rates.h"
#include "serialline/port_timeouts.h"

namespace serva {
namespace {

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

tcflag_t CharacterSize(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::kEven:
      return PARENB;
    case Parity::kOdd:
      return PARENB | PARODD;
    case Parity::kMark:
      return PARENB | CMSPAR | PARODD;
    case Parity::kSpace:
      return PARENB | CMSPAR;
    case Parity::kNone:
      break;
  }
  return 0;
}

class TermiosDevice final : public SerialDevice {
 public:
  explicit TermiosDevice(int fd) : fd_(fd) {}
  ~TermiosDevice() override {
    // The kernel keeps a pseudo-terminal's exclusive flag after the last
    // close; give the device back as openable as it was found.
    ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  TermiosDevice(const TermiosDevice&) = delete;
  TermiosDevice& operator=(const TermiosDevice&) = delete;

  bool ApplyLineSettings(const LineSettings& settings) override {
    std::optional<speed_t> speed = SpeedCodeOf(settings.baudRate);
    termios original{};
    if (!speed || tcgetattr(fd_, &original) != 0) return false;
    termios line = original;

    // Binary in both directions: no echo, no line editing or signals, no
    // translation of CR, LF or NUL, no parity checking, no XON/XOFF and no
    // RTS/CTS; CLOCAL so that the state of the modem lines never blocks or
    // hangs up the line.
    line.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                      IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN);
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |=
        CREAD | CLOCAL | CharacterSize(settings.dataBits) | ParityFlags(settings.parity);
    if (settings.stopBits == 2) line.c_cflag |= CSTOPB;
    // One byte satisfies a read; with O_NONBLOCK an empty buffer then gives
    // EAGAIN, so a read of 0 bytes can only mean a hang-up.
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    cfsetispeed(&line, *speed);
    cfsetospeed(&line, *speed);
    if (tcsetattr(fd_, TCSANOW, &line) != 0) return false;

    // tcsetattr succeeds when any part of the change took: a driver may drop
    // a rate or a parity it cannot do. Then the device gets back the
    // settings it had, rather than keep half of the new ones.
    termios taken{};
    constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    bool tookAll = tcgetattr(fd_, &taken) == 0 && cfgetospeed(&taken) == *speed &&
                   cfgetispeed(&taken) == *speed &&
                   (taken.c_cflag & kFraming) == (line.c_cflag & kFraming);
    if (!tookAll) tcsetattr(fd_, TCSANOW, &original);
    return tookAll;
  }

  Transfer ReadByte(std::uint8_t& byte, std::int64_t timeoutMs) override {
    std::int64_t deadline = DeadlineNs(MonotonicNs(), timeoutMs);
    for (;;) {
      ssize_t count = read(fd_, &byte, 1);
      if (count == 1) return Transfer::kDone;
      // A read of nothing is a hang-up, unless the device kept settings of
      // its own (VMIN 0) after refusing ours; then it just had no byte.
      if (count == 0 && HasHungUp()) return Transfer::kGone;
      if (count < 0 && errno != EAGAIN && errno != EINTR) return Transfer::kGone;
      Transfer waited = WaitFor(POLLIN, deadline);
      if (waited != Transfer::kDone) return waited;
    }
  }

  Transfer WriteByte(std::uint8_t byte, std::int64_t timeoutMs) override {
    std::int64_t deadline = DeadlineNs(MonotonicNs(), timeoutMs);
    for (;;) {
      ssize_t count = write(fd_, &byte, 1);
      if (count == 1) return Transfer::kDone;
      if (count < 0 && errno != EAGAIN && errno != EINTR) return Transfer::kGone;
      Transfer waited = WaitFor(POLLOUT, deadline);
      if (waited != Transfer::kDone) return waited;
    }
  }

  void DiscardOutput() override { tcflush(fd_, TCOFLUSH); }
  void DiscardInput() override { tcflush(fd_, TCIFLUSH); }

  std::optional<std::uint32_t> BytesWaiting() override {
    int count = 0;
    if (ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return std::nullopt;
    return static_cast<std::uint32_t>(count);
  }

  bool HasHungUp() override {
    pollfd entry{fd_, POLLIN, 0};
    int ready = poll(&entry, 1, 0);
    return ready > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // Pseudo-terminals have no modem lines and answer ENOTTY; there is nothing
  // to drive then, and nothing to report.
  void SetModemLine(ModemLine line, bool active) override {
    int bits = line == ModemLine::kDtr ? TIOCM_DTR : TIOCM_RTS;
    ioctl(fd_, active ? TIOCMBIS : TIOCMBIC, &bits);
  }

  void SetBreak(bool on) override { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }

 private:
  // kDone when the descriptor is ready, kTimedOut at the deadline, kGone on a
  // hang-up: a vanished device reports POLLHUP at once and for ever, so it
  // must end the wait rather than be polled again.
  Transfer WaitFor(short events, std::int64_t deadline) {
    for (;;) {
      std::int64_t left = RemainingNs(deadline, MonotonicNs());
      if (left == 0) return Transfer::kTimedOut;
      timespec wait{static_cast<time_t>(left / 1'000'000'000),
                    static_cast<long>(left % 1'000'000'000)};
      pollfd entry{fd_, events, 0};
      int ready = ppoll(&entry, 1, &wait, nullptr);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Transfer::kGone;
      }
      if (ready == 0) continue;  // the deadline check above ends the wait
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return Transfer::kGone;
      return Transfer::kDone;
    }
  }

  int fd_;
};

}  // namespace

std::unique_ptr<SerialDevice> TermiosOpener::Open(const std::string& path) {
  // Only a terminal is a serial device: a mapping to an ordinary file or a
  // pipe must not let SENDBYTE write into it, nor even open it.
  struct stat node {};
  if (stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return nullptr;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The advisory lock excludes every other opener, root included; TIOCEXCL
  // adds the kernel's own refusal of further opens for everyone but root.
  if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  return std::make_unique<TermiosDevice>(fd);
}

}  // namespace serva
