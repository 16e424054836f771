#include "ftdi/remote/remote_ftdi_driver.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "base/shown_name.h"
#include "ftdi/remote/remote_protocol.h"
#include "ftdi/remote/remote_socket_path.h"
#include "ftdi/remote/serial_port_question.h"

namespace ftdi::remote {

namespace {

// The device could not store what the call changed: its line says why, and
// only it knows, so it goes to the notes, which show it where the user sees
// the command fail. It names the board's folder, which may hold any byte:
// shown as a terminal line shows text from elsewhere.
bool TellNotStored(int fd, std::uint32_t bytes, DriverNotes& notes) {
  std::string line(bytes, '\0');
  if (bytes > 0 && !ReceiveAll(fd, reinterpret_cast<std::uint8_t*>(line.data()), bytes)) {
    return false;
  }
  notes.note("virtuelles Board: " + base::ShownName(line));
  return true;
}

}  // namespace

struct RemoteFtdiDriver::Session {
  explicit Session(DriverNotes& notes) : notes(notes) {}

  DriverNotes& notes;
  int fd = -1;
  bool broken = false;  // the device stopped answering; only close remains

  ~Session() {
    if (fd >= 0) ::close(fd);
  }

  // One request and its response. False when the device has gone; the
  // session is then broken for good.
  bool exchange(const RequestHeader& request, const std::uint8_t* payload, ResponseHeader* response,
                std::uint8_t* answer, std::uint32_t answerCapacity) {
    if (broken) return false;
    auto header = EncodeRequestHeader(request);
    std::array<std::uint8_t, kResponseHeaderBytes> reply{};
    const bool sent = SendAll(fd, header.data(), header.size()) &&
                      (request.payloadBytes == 0 || SendAll(fd, payload, request.payloadBytes));
    // A device that turns us away (in use by another program) answers at
    // once and hangs up, possibly before our request is out; its answer is
    // still waiting to be read.
    bool ok = ReceiveAll(fd, reply.data(), reply.size());
    if (!sent) broken = true;
    if (ok) {
      auto decoded = DecodeResponseHeader(reply);
      if (decoded && decoded->status == kStatusNotStored) {
        ok = TellNotStored(fd, decoded->payloadBytes, notes);
        decoded->status = FT_IO_ERROR;
        decoded->payloadBytes = 0;
      } else {
        ok = decoded && decoded->payloadBytes <= answerCapacity &&
             (decoded->payloadBytes == 0 || ReceiveAll(fd, answer, decoded->payloadBytes));
      }
      if (ok) *response = *decoded;
    }
    if (!ok) broken = true;
    return ok && (sent || response->status != FT_OK);
  }
};

namespace {

// Connects without waiting: a device busy with another client has a full
// backlog, and the board tool must not freeze on it.
FtStatus Connect(const std::filesystem::path& path, int* fdOut) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return FT_DEVICE_NOT_FOUND;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return FT_INSUFFICIENT_RESOURCES;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    ::close(fd);
    return error == EAGAIN ? FT_DEVICE_NOT_OPENED : FT_DEVICE_NOT_FOUND;
  }
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *fdOut = fd;
  return FT_OK;
}

}  // namespace

RemoteFtdiDriver::RemoteFtdiDriver(DriverNotes& notes, std::filesystem::path socketPath,
                                   int timeoutMs)
    : notes_(notes), socketPath_(std::move(socketPath)), timeoutMs_(timeoutMs) {}

RemoteFtdiDriver::~RemoteFtdiDriver() = default;

RemoteFtdiDriver::Session* RemoteFtdiDriver::find(FtHandle handle) const {
  for (const auto& session : sessions_) {
    if (session.get() == handle) return session.get();
  }
  return nullptr;
}

void RemoteFtdiDriver::drop(Session* session) {
  std::erase_if(sessions_, [session](const auto& s) { return s.get() == session; });
}

FtStatus RemoteFtdiDriver::open(int index, FtHandle* handle) {
  if (handle == nullptr) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  const std::filesystem::path path = socketPath_.empty() ? SocketPath() : socketPath_;
  failure_ = {OpenProblem::kNoVirtualBoard, {}};

  // A folder that others could write to might hold someone else's socket:
  // treat it as no board at all, and say why, since nothing else will. A
  // folder that is not there is just no board running.
  std::string why;
  if (!SocketFolderIsSafe(path.parent_path(), &why)) {
    if (std::filesystem::exists(path.parent_path())) {
      failure_ = {OpenProblem::kUnsafeSocketFolder, why};
    }
    return FT_DEVICE_NOT_FOUND;
  }

  std::unique_ptr<Session> session;
  if (held_ && !held_->broken) {
    session = std::move(held_);  // the command's own connection, still claiming the board
  } else {
    held_.reset();
    session = std::make_unique<Session>(notes_);
    FtStatus status = Connect(path, &session->fd);
    // A full backlog: the device is busy with another program.
    if (status == FT_DEVICE_NOT_OPENED) failure_ = {OpenProblem::kVirtualBoardBusy, {}};
    if (status != FT_OK) return status;
    if (!SetSocketTimeouts(session->fd, timeoutMs_) || !PeerIsOurUser(session->fd)) {
      return FT_DEVICE_NOT_FOUND;
    }
  }

  ResponseHeader response;
  RequestHeader request{Op::kOpen, static_cast<std::uint32_t>(index), 0, 0};
  if (!session->exchange(request, nullptr, &response, nullptr, 0)) {
    return FT_DEVICE_NOT_FOUND;
  }
  if (response.status != FT_OK) {
    // The device serves one program at a time and turns the others away.
    failure_ = {response.status == FT_DEVICE_NOT_OPENED ? OpenProblem::kVirtualBoardBusy
                                                        : OpenProblem::kNone,
                {}};
    return static_cast<FtStatus>(response.status);
  }
  failure_ = {};
  *handle = session.get();
  sessions_.push_back(std::move(session));
  return FT_OK;
}

FtStatus RemoteFtdiDriver::close(FtHandle handle) {
  Session* session = find(handle);
  if (session == nullptr) return FT_INVALID_HANDLE;
  ResponseHeader response;
  const std::uint32_t keep = holding_ ? kKeepConnection : 0;
  FtStatus status = session->exchange({Op::kClose, keep, 0, 0}, nullptr, &response, nullptr, 0)
                        ? static_cast<FtStatus>(response.status)
                        : FT_IO_ERROR;
  if (holding_ && status == FT_OK) {
    auto it = std::find_if(sessions_.begin(), sessions_.end(),
                           [session](const auto& s) { return s.get() == session; });
    held_ = std::move(*it);
    sessions_.erase(it);
    return status;
  }
  drop(session);
  return status;
}

std::optional<std::string> RemoteFtdiDriver::serialPortPath() {
  const std::filesystem::path path = socketPath_.empty() ? SocketPath() : socketPath_;
  const PortAnswer answer = AskSerialPortPath(path, std::chrono::milliseconds(timeoutMs_), {});
  if (answer.kind != PortAnswer::Kind::kPath) return std::nullopt;
  return answer.path;
}

void RemoteFtdiDriver::endHold() {
  holding_ = false;
  held_.reset();  // hanging up lets the device serve the next program
}

FtStatus RemoteFtdiDriver::setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
  Session* session = find(handle);
  if (session == nullptr) return FT_INVALID_HANDLE;
  ResponseHeader response;
  if (!session->exchange({Op::kSetBitMode, mask, mode, 0}, nullptr, &response, nullptr, 0)) {
    return FT_IO_ERROR;
  }
  return static_cast<FtStatus>(response.status);
}

FtStatus RemoteFtdiDriver::setBaudRate(FtHandle handle, std::uint32_t rate) {
  Session* session = find(handle);
  if (session == nullptr) return FT_INVALID_HANDLE;
  ResponseHeader response;
  if (!session->exchange({Op::kSetBaudRate, rate, 0, 0}, nullptr, &response, nullptr, 0)) {
    return FT_IO_ERROR;
  }
  return static_cast<FtStatus>(response.status);
}

FtStatus RemoteFtdiDriver::write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                                 std::uint32_t* written) {
  if (written != nullptr) *written = 0;
  Session* session = find(handle);
  if (session == nullptr) return FT_INVALID_HANDLE;
  if (data == nullptr && count > 0) return FT_INVALID_PARAMETER;
  std::uint32_t done = 0;
  while (done < count) {
    std::uint32_t chunk = std::min(count - done, kMaxPayload);
    ResponseHeader response;
    if (!session->exchange({Op::kWrite, 0, 0, chunk}, data + done, &response, nullptr, 0)) {
      return FT_IO_ERROR;
    }
    done += std::min(response.value, chunk);
    if (written != nullptr) *written = done;
    if (response.status != FT_OK) return static_cast<FtStatus>(response.status);
    if (response.value < chunk) break;
  }
  return FT_OK;
}

FtStatus RemoteFtdiDriver::read(FtHandle handle, std::uint8_t* data, std::uint32_t count,
                                std::uint32_t* got) {
  if (got != nullptr) *got = 0;
  Session* session = find(handle);
  if (session == nullptr) return FT_INVALID_HANDLE;
  if (data == nullptr && count > 0) return FT_INVALID_PARAMETER;
  std::uint32_t done = 0;
  while (done < count) {
    std::uint32_t chunk = std::min(count - done, kMaxPayload);
    ResponseHeader response;
    if (!session->exchange({Op::kRead, chunk, 0, 0}, nullptr, &response, data + done, chunk)) {
      return FT_IO_ERROR;
    }
    done += response.payloadBytes;
    if (got != nullptr) *got = done;
    if (response.status != FT_OK) return static_cast<FtStatus>(response.status);
    if (response.payloadBytes < chunk) break;
  }
  return FT_OK;
}

}  // namespace ftdi::remote
