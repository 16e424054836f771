#include "virtualboard/device/driver_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>
#include <utility>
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

// Sends without waiting and without SIGPIPE; what a full buffer refuses is
// left to send later.
ssize_t SendSome(int fd, const std::uint8_t* data, std::size_t count) {
  for (;;) {
    const ssize_t n = ::send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// `notStored`: the board's line about a change it could not store, sent in
// place of the reply's status and payload.
std::vector<std::uint8_t> EncodeAnswer(const Reply& reply,
                                       const std::optional<std::string>& notStored) {
  std::int32_t status = reply.status;
  std::span<const std::uint8_t> payload(reply.payload);
  if (notStored) {
    status = ftdi::remote::kStatusNotStored;
    payload = {reinterpret_cast<const std::uint8_t*>(notStored->data()),
               std::min<std::size_t>(notStored->size(), ftdi::remote::kMaxPayload)};
  }
  const auto header = ftdi::remote::EncodeResponseHeader(
      {status, reply.value, static_cast<std::uint32_t>(payload.size())});
  std::vector<std::uint8_t> bytes(header.size() + payload.size());
  std::copy(header.begin(), header.end(), bytes.begin());
  std::copy(payload.begin(), payload.end(), bytes.begin() + header.size());
  return bytes;
}

}  // namespace

DriverServer::DriverServer(VirtualBoard& board, Now now)
    : board_(board), driver_(board.driver()), now_(std::move(now)) {}

DriverServer::~DriverServer() {
  // The device is ending: the session closes the chip, the pins stay as
  // they are.
  session_.reset();
  for (const Asker& asker : askers_) ::close(asker.fd);
  if (clientFd_ >= 0) ::close(clientFd_);
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
}

bool DriverServer::listen(const std::filesystem::path& socketPath, std::string* error) {
  if (!ftdi::remote::PrepareSocketFolder(socketPath.parent_path(), error)) return false;
  sockaddr_un address;
  if (!MakeAddress(socketPath, &address)) {
    *error = socketPath.string() + ": der Pfad ist für einen Socket zu lang";
    return false;
  }
  if (SomeoneAnswers(address)) {
    socketTaken_ = true;
    *error = "auf " + socketPath.string() + " läuft schon ein virtuelles Board";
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
  auto nextHousekeeping = now_();
  std::vector<pollfd> fds;
  for (;;) {
    auto now = now_();
    if (deadline_ && now >= *deadline_) dropClient();
    dropAskersPastTheirTime();
    int timeoutMs = kHousekeepingMs;
    auto limitTo = [&](Clock::time_point end) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, timeoutMs));
    };
    if (deadline_) limitTo(*deadline_);
    for (const Asker& asker : askers_) limitTo(asker.deadline);
    const short clientEvents = answer_.empty() ? POLLIN : POLLOUT;
    // The stop descriptor, the listening socket, the client, the askers.
    fds.assign({{stopFd, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, clientEvents, 0}});
    for (const Asker& asker : askers_) fds.push_back({asker.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      *error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (fds[0].revents != 0) return true;
    if (clientFd_ >= 0 && fds[2].revents != 0) {
      if (answer_.empty()) {
        receiveRequest();
      } else {
        sendAnswer();
      }
    }
    // The askers polled are the first fds.size() - 3 of the list; one taken
    // in below waits for the next turn.
    std::vector<Asker> kept;
    for (std::size_t k = 0; k < askers_.size(); ++k) {
      const bool polled = 3 + k < fds.size();
      const Heard heard =
          polled && fds[3 + k].revents != 0 ? hearAsker(askers_[k]) : Heard::kWaiting;
      if (heard == Heard::kDone) ::close(askers_[k].fd);
      if (heard == Heard::kWaiting) kept.push_back(std::move(askers_[k]));
    }
    askers_ = std::move(kept);
    if (fds[1].revents & POLLIN) acceptClient();
    if (housekeeping_ && now_() >= nextHousekeeping) {
      housekeeping_();
      nextHousekeeping = now_() + std::chrono::milliseconds(kHousekeepingMs);
    }
  }
}

void DriverServer::acceptClient() {
  int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (!ftdi::remote::PeerIsOurUser(fd)) {
    ::close(fd);
    return;
  }
  if (clientFd_ >= 0) {
    takeAsker(fd);
    return;
  }
  clientFd_ = fd;
  session_ = std::make_unique<DriverSession>(driver_, portAnswer());
  expectRequest();
}

void DriverServer::takeAsker(int fd) {
  if (askers_.size() >= kMostAskers) {
    // Twelve bytes into a fresh socket's empty buffer: they always fit.
    const auto busy = ftdi::remote::EncodeResponseHeader({ftdi::FT_DEVICE_NOT_OPENED, 0, 0});
    SendSome(fd, busy.data(), busy.size());
    ::close(fd);
    return;
  }
  askers_.push_back({fd, {}, now_() + kRequestTimeMs});
}

DriverServer::Heard DriverServer::hearAsker(Asker& asker) {
  const std::size_t had = asker.request.size();
  asker.request.resize(ftdi::remote::kRequestHeaderBytes);
  const ssize_t n = ::recv(asker.fd, asker.request.data() + had,
                           ftdi::remote::kRequestHeaderBytes - had, MSG_DONTWAIT);
  const int failure = n < 0 ? errno : 0;
  asker.request.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  if (failure == EAGAIN || failure == EINTR) return Heard::kWaiting;
  if (n <= 0) return Heard::kDone;  // hung up
  if (asker.request.size() < ftdi::remote::kRequestHeaderBytes) return Heard::kWaiting;
  const auto header = ftdi::remote::DecodeRequestHeader(asker.request);
  const bool question = header && header->op == ftdi::remote::Op::kSerialPortPath;
  if (!question && header && clientFd_ < 0) {
    // The client has gone meanwhile: this one is served as it would have
    // been had it come a moment later, from the request it sent.
    clientFd_ = asker.fd;
    session_ = std::make_unique<DriverSession>(driver_, portAnswer());
    request_ = std::move(asker.request);
    header_ = header;
    deadline_ = asker.deadline;
    if (header_->payloadBytes == 0) answerRequest();
    return Heard::kNowTheClient;
  }
  // The question alone is answered; anything else finds the chip in use, as
  // a second program finds a chip another one holds. Either answer fits into
  // the fresh socket's empty buffer.
  Reply reply;
  reply.status = ftdi::FT_DEVICE_NOT_OPENED;
  if (question) reply = DriverSession(driver_, portAnswer()).handle(*header, {});
  const std::vector<std::uint8_t> answer = EncodeAnswer(reply, std::nullopt);
  SendSome(asker.fd, answer.data(), answer.size());
  return Heard::kDone;
}

void DriverServer::dropAskersPastTheirTime() {
  const auto now = now_();
  std::erase_if(askers_, [now](const Asker& asker) {
    if (now < asker.deadline) return false;
    ::close(asker.fd);
    return true;
  });
}

void DriverServer::expectRequest() {
  deadline_ = now_() + kRequestTimeMs;
}

void DriverServer::dropClient() {
  {
    const auto locked = lockBoard();
    if (session_) session_->letTargetGo();
    session_.reset();
  }
  if (clientFd_ >= 0) ::close(clientFd_);
  clientFd_ = -1;
  request_.clear();
  header_.reset();
  answer_.clear();
  answerSent_ = 0;
  hangUpAfterAnswer_ = false;
  deadline_.reset();
}

void DriverServer::receiveRequest() {
  const std::size_t whole =
      ftdi::remote::kRequestHeaderBytes + (header_ ? header_->payloadBytes : 0);
  const std::size_t had = request_.size();
  request_.resize(whole);
  const ssize_t n = ::recv(clientFd_, request_.data() + had, whole - had, MSG_DONTWAIT);
  const int failure = n < 0 ? errno : 0;
  request_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  if (failure == EAGAIN || failure == EINTR) return;
  if (n <= 0) return dropClient();  // hung up, or the socket failed
  // The frame's own time runs from its first byte; a client that still owes
  // its first request keeps the earlier end.
  const auto frameEnd = now_() + kRequestTimeMs;
  if (had == 0 && (!deadline_ || frameEnd < *deadline_)) deadline_ = frameEnd;

  if (!header_ && request_.size() == ftdi::remote::kRequestHeaderBytes) {
    header_ = ftdi::remote::DecodeRequestHeader(request_);
    if (!header_) return dropClient();  // not our protocol: no way to resynchronise
  }
  if (header_ && request_.size() == ftdi::remote::kRequestHeaderBytes + header_->payloadBytes) {
    answerRequest();
  }
}

void DriverServer::answerRequest() {
  const std::span<const std::uint8_t> payload(request_.data() + ftdi::remote::kRequestHeaderBytes,
                                              header_->payloadBytes);
  auto locked = lockBoard();
  // A failure from before this request is not this client's to hear; the
  // board said it on stderr when it happened.
  board_.takeSaveFailure();
  const Reply reply = session_->handle(*header_, payload);
  request_.clear();
  header_.reset();
  answer_ = EncodeAnswer(reply, board_.takeSaveFailure());
  locked = {};
  answerSent_ = 0;
  hangUpAfterAnswer_ = reply.endSession;
  deadline_ = now_() + kRequestTimeMs;  // for the answer to be taken
  sendAnswer();
}

void DriverServer::sendAnswer() {
  while (answerSent_ < answer_.size()) {
    const ssize_t n =
        SendSome(clientFd_, answer_.data() + answerSent_, answer_.size() - answerSent_);
    if (n < 0 && errno == EAGAIN) return;  // the rest when the client reads
    if (n <= 0) return dropClient();
    answerSent_ += static_cast<std::size_t>(n);
  }
  answer_.clear();
  answerSent_ = 0;
  if (hangUpAfterAnswer_) return dropClient();
  if (session_->holdsChip()) {
    deadline_.reset();
  } else {
    expectRequest();
  }
}

}  // namespace vboard::device
