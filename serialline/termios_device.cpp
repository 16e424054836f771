#include "serialline/termios_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/regular_file.h"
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

// Binary in both directions: no echo, no line editing or signals, no
// translation of CR, LF or NUL, no parity checking, no XON/XOFF and no
// RTS/CTS; CLOCAL so that the state of the modem lines never blocks or hangs
// up the line. One byte satisfies a read; with O_NONBLOCK an empty buffer
// then gives EAGAIN, so a read of 0 bytes can only mean a hang-up. Rate and
// framing are left as they are.
void MakeBinaryLine(termios& line) {
  line.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                    IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
  line.c_oflag &= ~OPOST;
  line.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN);
  line.c_cflag &= ~CRTSCTS;
  line.c_cflag |= CREAD | CLOCAL;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
}

class TermiosDevice final : public SerialDevice {
 public:
  TermiosDevice(int fd, bool setExclusive) : fd_(fd), setExclusive_(setExclusive) {}
  ~TermiosDevice() override {
    // The kernel keeps a pseudo-terminal's exclusive flag after the last
    // close; give the device back as openable as it was found. A flag this
    // port did not set is another holder's and stays.
    if (setExclusive_) ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  TermiosDevice(const TermiosDevice&) = delete;
  TermiosDevice& operator=(const TermiosDevice&) = delete;

  bool applyLineSettings(const LineSettings& settings) override {
    std::optional<speed_t> speed = SpeedCodeOf(settings.baudRate);
    termios original{};
    if (!speed || tcgetattr(fd_, &original) != 0) return false;
    termios line = original;
    MakeBinaryLine(line);
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    line.c_cflag |= CharacterSize(settings.dataBits) | ParityFlags(settings.parity);
    if (settings.stopBits == 2) line.c_cflag |= CSTOPB;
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

  void makeBinary() override {
    termios line{};
    if (tcgetattr(fd_, &line) != 0) return;
    MakeBinaryLine(line);
    tcsetattr(fd_, TCSANOW, &line);
  }

  Transfer readByte(std::uint8_t& byte, std::int64_t timeoutMs) override {
    std::int64_t deadline = DeadlineNs(MonotonicNs(), timeoutMs);
    for (;;) {
      ssize_t count = read(fd_, &byte, 1);
      if (count == 1) return Transfer::kDone;
      // A read of nothing is a hang-up, unless the device kept settings of
      // its own (VMIN 0) after refusing ours; then it just had no byte.
      if (count == 0 && hasHungUp()) return Transfer::kGone;
      if (count < 0 && errno != EAGAIN && errno != EINTR) return Transfer::kGone;
      Transfer waited = waitFor(POLLIN, deadline);
      if (waited != Transfer::kDone) return waited;
    }
  }

  Transfer writeByte(std::uint8_t byte, std::int64_t timeoutMs) override {
    std::int64_t deadline = DeadlineNs(MonotonicNs(), timeoutMs);
    for (;;) {
      ssize_t count = write(fd_, &byte, 1);
      if (count == 1) return Transfer::kDone;
      if (count < 0 && errno != EAGAIN && errno != EINTR) return Transfer::kGone;
      Transfer waited = waitFor(POLLOUT, deadline);
      if (waited != Transfer::kDone) return waited;
    }
  }

  void discardOutput() override { tcflush(fd_, TCOFLUSH); }
  void discardInput() override { tcflush(fd_, TCIFLUSH); }

  std::optional<std::uint32_t> bytesWaiting() override {
    int count = 0;
    if (ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return std::nullopt;
    return static_cast<std::uint32_t>(count);
  }

  bool hasHungUp() override {
    pollfd entry{fd_, POLLIN, 0};
    int ready = poll(&entry, 1, 0);
    return ready > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // Pseudo-terminals have no modem lines and answer ENOTTY; there is nothing
  // to drive then, and nothing to report.
  void setModemLine(ModemLine line, bool active) override {
    int bits = line == ModemLine::kDtr ? TIOCM_DTR : TIOCM_RTS;
    ioctl(fd_, active ? TIOCMBIS : TIOCMBIC, &bits);
  }

  void setBreak(bool on) override { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }

 private:
  // kDone when the descriptor is ready, kTimedOut at the deadline, kGone on a
  // hang-up: a vanished device reports POLLHUP at once and for ever, so it
  // must end the wait rather than be polled again.
  Transfer waitFor(short events, std::int64_t deadline) {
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
  bool setExclusive_;
};

// A UUCP lock holds the owner's process id as ten ASCII digits and a line
// end, or as the four bytes of a binary int that older programs write.
constexpr std::size_t kLockFileBytes = 11;

// The first bytes of a lock file, or nullopt when it is anything but a
// regular file. The lock folder is open to every user, so whatever stands at
// the name may be planted: a FIFO would block the open and the read for
// ever, a link to /dev/zero or a huge file would be read without end. So a
// link is not followed, the open does not wait, and no more is read than a
// lock holds.
std::optional<std::string> LockFileHead(const std::string& file) {
  const base::OpenedFile opened = base::OpenRegularFile(file, {.followSymlink = false});
  if (!opened.ok()) return std::nullopt;
  char bytes[kLockFileBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::read(opened.fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(opened.fd);
  return std::string(bytes, got);
}

// The process id in a UUCP lock file: ten ASCII digits with blanks before
// them, or the four bytes of a binary int.
std::optional<pid_t> LockOwner(const std::string& file) {
  const std::optional<std::string> head = LockFileHead(file);
  if (!head) return std::nullopt;
  const std::string& text = *head;
  // A binary process id always has a zero byte in it (ids stay far below
  // 2^24), so four bytes that are all digits and blanks are text.
  auto textual = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == '\t' || c == '\n' ||
           c == '\r';
  };
  const bool isText = std::all_of(text.begin(), text.end(), textual);
  if (text.size() == sizeof(std::int32_t) && !isText) {
    std::int32_t pid = 0;
    std::memcpy(&pid, text.data(), sizeof pid);
    return static_cast<pid_t>(pid);
  }
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[at])))
    return std::nullopt;
  long pid = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    pid = pid * 10 + (text[at] - '0');
    if (pid > 0x7FFFFFFF) return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

// A lock file left by a program that has ended locks nothing; kill with
// signal 0 asks whether the owner still runs (EPERM: it runs as another user).
bool IsLiveOwner(pid_t pid) {
  if (pid <= 0 || pid == getpid()) return false;
  return kill(pid, 0) == 0 || errno == EPERM;
}

// Programs that lock the UUCP way write LCK..<name> into the lock folder,
// <name> being the device's name under /dev. The name the user mapped may be
// a link (/dev/serial/by-id/...), so the name it leads to counts as well.
bool HeldByLockFile(const std::string& path, const std::vector<std::string>& lockFolders) {
  std::vector<std::string> names;
  names.push_back(std::filesystem::path(path).filename().string());
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  if (!error && target.filename().string() != names.front())
    names.push_back(target.filename().string());
  for (const std::string& folder : lockFolders) {
    for (const std::string& name : names) {
      std::optional<pid_t> owner = LockOwner(folder + "/LCK.." + name);
      if (owner && IsLiveOwner(*owner)) return true;
    }
  }
  return false;
}

OpenedDevice Refused(OpenRefusal why) {
  return OpenedDevice{nullptr, why};
}

OpenRefusal RefusalOfErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return OpenRefusal::kNoPermission;
    case EBUSY:
      return OpenRefusal::kHeld;  // the exclusive flag of another holder
    default:
      return OpenRefusal::kMissing;
  }
}

}  // namespace

std::vector<std::string> SystemLockFolders() {
  return {"/run/lock", "/var/lock"};
}

TermiosOpener::TermiosOpener(std::vector<std::string> lockFolders)
    : lockFolders_(std::move(lockFolders)) {}

bool DeviceNodePresent(const std::string& path) {
  struct stat node {};
  return stat(path.c_str(), &node) == 0;
}

OpenedDevice TermiosOpener::open(const std::string& path) {
  // Only a terminal is a serial device: a mapping to an ordinary file or a
  // pipe must not let SENDBYTE write into it, nor even open it.
  struct stat node {};
  if (stat(path.c_str(), &node) != 0) return Refused(RefusalOfErrno(errno));
  if (!S_ISCHR(node.st_mode)) return Refused(OpenRefusal::kNotSerial);
  if (HeldByLockFile(path, lockFolders_)) return Refused(OpenRefusal::kHeld);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refused(RefusalOfErrno(errno));
  auto refuse = [fd](OpenRefusal why) {
    close(fd);
    return Refused(why);
  };
  if (!isatty(fd)) return refuse(OpenRefusal::kNotSerial);
  // The advisory lock excludes every other opener that locks, root included.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(OpenRefusal::kHeld);
  // The exclusive flag of another holder refuses further opens to everyone
  // but root; root gets here, and must not take the device either.
  int exclusive = 0;
  const bool flagKnown = ioctl(fd, TIOCGEXCL, &exclusive) == 0;
  if (flagKnown && exclusive != 0) return refuse(OpenRefusal::kHeld);
  // Only a flag known to be clear becomes ours to set and to clear again.
  const bool setExclusive = flagKnown && ioctl(fd, TIOCEXCL) == 0;
  return OpenedDevice{std::make_unique<TermiosDevice>(fd, setExclusive), OpenRefusal::kNone};
}

}  // namespace serva
