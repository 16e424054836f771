#include "virtualboard/device/driver_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "virtualboard/remote_protocol.h"
#include "virtualboard/remote_socket_path.h"

namespace vboard::device {

using remote::Op;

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

bool Respond(int fd, isp::FtStatus status, std::uint32_t value = 0,
             const std::uint8_t* payload = nullptr, std::uint32_t payloadBytes = 0) {
  auto header = remote::EncodeResponseHeader({status, value, payloadBytes});
  return remote::SendAll(fd, header.data(), header.size()) &&
         (payloadBytes == 0 || remote::SendAll(fd, payload, payloadBytes));
}

}  // namespace

DriverServer::DriverServer(isp::FtdiDriver& driver, int timeoutMs)
    : driver_(driver), timeoutMs_(timeoutMs) {}

DriverServer::~DriverServer() {
  dropClient();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
}

bool DriverServer::listen(const std::filesystem::path& socketPath, std::string* error) {
  if (!remote::PrepareSocketFolder(socketPath.parent_path(), error)) return false;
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

void DriverServer::acceptClient() {
  int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  remote::SetSocketTimeouts(fd, timeoutMs_);
  if (!remote::PeerIsOurUser(fd)) {
    ::close(fd);
    return;
  }
  if (clientFd_ >= 0) {
    Respond(fd, isp::FT_DEVICE_NOT_OPENED);
    ::close(fd);
    return;
  }
  clientFd_ = fd;
}

void DriverServer::dropClient() {
  if (boardOpen_) {
    driver_.close(boardHandle_);  // the client went away without closing
    boardOpen_ = false;
    boardHandle_ = nullptr;
  }
  if (clientFd_ >= 0) ::close(clientFd_);
  clientFd_ = -1;
}

void DriverServer::serveClient() {
  std::array<std::uint8_t, remote::kRequestHeaderBytes> raw{};
  if (!remote::ReceiveAll(clientFd_, raw.data(), raw.size())) return dropClient();
  auto request = remote::DecodeRequestHeader(raw);
  if (!request) return dropClient();  // not our protocol: no way to resynchronise

  std::vector<std::uint8_t> payload(request->payloadBytes);
  if (!payload.empty() && !remote::ReceiveAll(clientFd_, payload.data(), payload.size())) {
    return dropClient();
  }

  bool sent = false;
  bool endSession = false;
  // Everything but open needs the board open on this connection.
  if (request->op != Op::Open && !boardOpen_) {
    sent = Respond(clientFd_, isp::FT_DEVICE_NOT_OPENED);
  } else {
    switch (request->op) {
      case Op::Open: {
        if (boardOpen_) {
          sent = Respond(clientFd_, isp::FT_DEVICE_NOT_OPENED);
          break;
        }
        isp::FtStatus status = driver_.open(static_cast<int>(request->arg1), &boardHandle_);
        boardOpen_ = status == isp::FT_OK;
        sent = Respond(clientFd_, status);
        endSession = !boardOpen_;
        break;
      }
      case Op::Close: {
        isp::FtStatus status = driver_.close(boardHandle_);
        boardOpen_ = false;
        boardHandle_ = nullptr;
        sent = Respond(clientFd_, status);
        endSession = true;
        break;
      }
      case Op::SetBitMode:
        sent = Respond(clientFd_, driver_.setBitMode(boardHandle_,
                                                     static_cast<std::uint8_t>(request->arg1),
                                                     static_cast<std::uint8_t>(request->arg2)));
        break;
      case Op::SetBaudRate:
        sent = Respond(clientFd_, driver_.setBaudRate(boardHandle_, request->arg1));
        break;
      case Op::Write: {
        std::uint32_t written = 0;
        isp::FtStatus status = driver_.write(boardHandle_, payload.data(),
                                             static_cast<std::uint32_t>(payload.size()), &written);
        sent = Respond(clientFd_, status, written);
        break;
      }
      case Op::Read: {
        std::vector<std::uint8_t> answer(request->arg1);
        std::uint32_t got = 0;
        isp::FtStatus status = driver_.read(boardHandle_, answer.data(), request->arg1, &got);
        if (got > request->arg1) got = request->arg1;
        sent = Respond(clientFd_, status, got, answer.data(), got);
        break;
      }
    }
  }
  if (!sent || endSession) dropClient();
}

}  // namespace vboard::device
