#include "virtualboard/device/driver_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "ftdi/remote/remote_protocol.h"
#include "ftdi/remote/remote_socket_path.h"

namespace vboard::device {

namespace {

bool MakeAddress(const std::filesystem::path& path, sockaddr_un* address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool SomeoneAnswers(const sockaddr_un& address) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                  errno == EAGAIN;
  ::close(fd);
  return answered;
}

bool Respond(int fd, ftdi::FtStatus status, std::uint32_t value = 0,
             const std::uint8_t* payload = nullptr, std::uint32_t payloadBytes = 0) {
  auto header = ftdi::remote::EncodeResponseHeader({status, value, payloadBytes});
  return ftdi::remote::SendAll(fd, header.data(), header.size()) &&
         (payloadBytes == 0 || ftdi::remote::SendAll(fd, payload, payloadBytes));
}

}  // namespace

DriverServer::DriverServer(ftdi::FtdiDriver& driver, int timeoutMs)
    : driver_(driver), timeoutMs_(timeoutMs) {}

DriverServer::~DriverServer() {
  dropClient();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
}

bool DriverServer::listen(const std::filesystem::path& socketPath, std::string* error) {
  if (!ftdi::remote::PrepareSocketFolder(socketPath.parent_path(), error)) return false;
  sockaddr_un address;
  if (!MakeAddress(socketPath, &address)) {
    *error = socketPath.string() + ": path too long for a socket";
    return false;
  }
  if (SomeoneAnswers(address)) {
    *error = "another virtual board is already running on " + socketPath.string();
    return false;
  }
  ::unlink(socketPath.c_str());  // a socket left by a device that was killed

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // The folder is 0700 already; the socket's own mode says the same to
  // anyone who looks, and holds if the folder's mode is ever widened.
  mode_t old = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (bound != 0 || ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    *error = socketPath.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  socketPath_ = socketPath;
  return true;
}

bool DriverServer::serveUntil(int stopFd, std::string* error) {
  for (;;) {
    pollfd fds[3] = {{stopFd, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, POLLIN, 0}};
    if (::poll(fds, clientFd_ >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      *error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (fds[0].revents != 0) return true;
    if (clientFd_ >= 0 && fds[2].revents != 0) serveClient();
    if (fds[1].revents & POLLIN) acceptClient();
  }
}

void DriverServer::acceptClient() {
  int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  ftdi::remote::SetSocketTimeouts(fd, timeoutMs_);
  if (!ftdi::remote::PeerIsOurUser(fd)) {
    ::close(fd);
    return;
  }
  if (clientFd_ >= 0) {
    Respond(fd, ftdi::FT_DEVICE_NOT_OPENED);
    ::close(fd);
    return;
  }
  clientFd_ = fd;
}

void DriverServer::dropClient() {
  session_.reset();
  if (clientFd_ >= 0) ::close(clientFd_);
  clientFd_ = -1;
}

void DriverServer::serveClient() {
  std::array<std::uint8_t, ftdi::remote::kRequestHeaderBytes> raw{};
  if (!ftdi::remote::ReceiveAll(clientFd_, raw.data(), raw.size())) return dropClient();
  auto request = ftdi::remote::DecodeRequestHeader(raw);
  if (!request) return dropClient();  // not our protocol: no way to resynchronise

  std::vector<std::uint8_t> payload(request->payloadBytes);
  if (!payload.empty() && !ftdi::remote::ReceiveAll(clientFd_, payload.data(), payload.size())) {
    return dropClient();
  }
  if (!session_) session_ = std::make_unique<DriverSession>(driver_, serialPortPath_);
  Reply reply = session_->handle(*request, payload);
  const bool sent = Respond(clientFd_, reply.status, reply.value, reply.payload.data(),
                            static_cast<std::uint32_t>(reply.payload.size()));
  if (!sent || reply.endSession) dropClient();
}

}  // namespace vboard::device
