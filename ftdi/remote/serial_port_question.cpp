#include "ftdi/remote/serial_port_question.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "ftdi/remote/remote_socket_path.h"

namespace ftdi::remote {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at `stopped`, and how long a device that turned the
// question away gets before it is asked again.
constexpr auto kSlice = std::chrono::milliseconds(100);

class Socket {
 public:
  Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class Wait { kReady, kTimeUp, kStopped, kFailed };

// Waits for `events` on `fd` (or only for time, with fd -1) until `end`,
// looking at `stopped` between slices.
Wait WaitFor(int fd, short events, Clock::time_point end, const std::function<bool()>& stopped) {
  for (;;) {
    if (stopped && stopped()) return Wait::kStopped;
    const auto now = Clock::now();
    if (now >= end) return Wait::kTimeUp;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    const int timeoutMs = static_cast<int>(std::min(left, kSlice).count());
    pollfd entry{fd, events, 0};
    const int ready = ::poll(fd >= 0 ? &entry : nullptr, fd >= 0 ? 1 : 0, timeoutMs);
    if (ready < 0 && errno != EINTR) return Wait::kFailed;
    if (ready > 0) return Wait::kReady;
  }
}

// Receives exactly `count` bytes by `end`.
Wait ReceiveBy(int fd, std::uint8_t* data, std::size_t count, Clock::time_point end,
               const std::function<bool()>& stopped) {
  std::size_t got = 0;
  while (got < count) {
    const Wait waited = WaitFor(fd, POLLIN, end, stopped);
    if (waited != Wait::kReady) return waited;
    const ssize_t n = ::recv(fd, data + got, count - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return Wait::kFailed;  // hung up before the whole answer
    got += static_cast<std::size_t>(n);
  }
  return Wait::kReady;
}

struct Attempt {
  PortAnswer answer;
  bool again = false;  // turned away: worth asking once more
};

Attempt AskOnce(const std::filesystem::path& socketPath, Clock::time_point end,
                const std::function<bool()>& stopped) {
  Attempt attempt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socketPath.string();
  Socket socket;
  if (text.size() >= sizeof address.sun_path || socket.fd() < 0) return attempt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog: the device takes nobody in just now (stopped, or hung).
    if (errno == EAGAIN) {
      attempt.answer.kind = PortAnswer::Kind::kSilent;
      attempt.again = true;
    }
    return attempt;
  }
  if (!PeerIsOurUser(socket.fd())) return attempt;

  // Thirteen bytes into a fresh socket's empty buffer: they always fit.
  const auto header = EncodeRequestHeader({Op::kSerialPortPath, 0, 0, 0});
  if (::send(socket.fd(), header.data(), header.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
      static_cast<ssize_t>(header.size())) {
    attempt.again = true;  // gone at once: a device that turned us away
    attempt.answer.kind = PortAnswer::Kind::kBusy;
    return attempt;
  }
  std::array<std::uint8_t, kResponseHeaderBytes> reply{};
  const Wait waited = ReceiveBy(socket.fd(), reply.data(), reply.size(), end, stopped);
  if (waited == Wait::kStopped) {
    attempt.answer.kind = PortAnswer::Kind::kStopped;
    return attempt;
  }
  if (waited == Wait::kTimeUp) {
    attempt.answer.kind = PortAnswer::Kind::kSilent;
    return attempt;
  }
  const auto decoded = waited == Wait::kReady ? DecodeResponseHeader(reply) : std::nullopt;
  if (!decoded || decoded->status == FT_DEVICE_NOT_OPENED) {
    attempt.answer.kind = PortAnswer::Kind::kBusy;
    attempt.again = true;
    return attempt;
  }
  if (decoded->status != FT_OK || decoded->payloadBytes == 0) {
    attempt.answer.kind = PortAnswer::Kind::kNoPort;
    return attempt;
  }
  std::vector<std::uint8_t> path(decoded->payloadBytes);
  const Wait rest = ReceiveBy(socket.fd(), path.data(), path.size(), end, stopped);
  if (rest != Wait::kReady) {
    attempt.answer.kind =
        rest == Wait::kStopped ? PortAnswer::Kind::kStopped : PortAnswer::Kind::kSilent;
    return attempt;
  }
  attempt.answer.kind = PortAnswer::Kind::kPath;
  // The path, then after a NUL (which no path holds) the chip's serial.
  const auto nul = std::find(path.begin(), path.end(), std::uint8_t{0});
  attempt.answer.path.assign(path.begin(), nul);
  if (nul != path.end()) attempt.answer.chipSerial.assign(nul + 1, path.end());
  return attempt;
}

}  // namespace

PortAnswer AskSerialPortPath(const std::filesystem::path& socketPath,
                             std::chrono::milliseconds limit,
                             const std::function<bool()>& stopped) {
  const auto end = Clock::now() + limit;
  // A socket in a folder others could write to might be someone else's: no
  // board, as for the driver's open.
  std::string why;
  if (!SocketFolderIsSafe(socketPath.parent_path(), &why)) return {};
  for (;;) {
    const Attempt attempt = AskOnce(socketPath, end, stopped);
    if (!attempt.again) return attempt.answer;
    // Turned away: the device is there; ask again a moment later.
    const Wait paused = WaitFor(-1, 0, std::min(end, Clock::now() + kSlice), stopped);
    if (paused == Wait::kStopped) return {PortAnswer::Kind::kStopped, {}, {}};
    if (Clock::now() >= end) return attempt.answer;
  }
}

}  // namespace ftdi::remote
