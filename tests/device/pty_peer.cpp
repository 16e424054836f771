/*
 * Acts as the terminal on a pty slave: the constructor opens it, makes it raw and drops what was
 * queued before. The public reads all end in readWhile, which polls and collects until its
 * condition or the deadline stops it. Nothing is buffered between calls, so bytes that arrive
 * behind the wanted text are returned with it. A failed open leaves fd_ negative; check isOpen
 * before use.
 */
#include "tests/device/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace device_test {
namespace {

speed_t SpeedCode(std::uint32_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

}  // namespace

PtyPeer::PtyPeer(const std::string& path, std::uint32_t baud) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios tio{};
  ::tcgetattr(fd_, &tio);
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, SpeedCode(baud));
  ::cfsetospeed(&tio, SpeedCode(baud));
  ::tcsetattr(fd_, TCSANOW, &tio);
  ::tcflush(fd_, TCIOFLUSH);
}

PtyPeer::~PtyPeer() {
  if (fd_ >= 0) ::close(fd_);
}

void PtyPeer::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // With O_NONBLOCK a full queue fails the write at once, so wait up to 50 ms for room and
    // retry.
    if (n <= 0) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 50);
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
}

std::string PtyPeer::readUntil(const std::string& wanted, std::chrono::milliseconds deadline) {
  return readWhile(
      [&](const std::string& got) {
        // An empty text would be found at position 0 and end the read immediately; readFor relies
        // on it running to the deadline.
        return wanted.empty() || got.find(wanted) == std::string::npos;
      },
      deadline);
}

std::string PtyPeer::readCount(std::size_t count, std::chrono::milliseconds deadline) {
  return readWhile([&](const std::string& got) { return got.size() < count; }, deadline);
}

std::string PtyPeer::readWhile(const std::function<bool(const std::string&)>& more,
                               std::chrono::milliseconds deadline) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (more(got)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupting signal goes back to the checks above.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // Up to 256 bytes come at once, so readCount can return more than it asked for.
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PtyPeer::readFor(std::chrono::milliseconds period) {
  return readUntil("", period);
}

void PtyPeer::discardInput() {
  ::tcflush(fd_, TCIFLUSH);
}

}  // namespace device_test
