// The device's FT232R over the USB-level channel; see remote_usb_chip.h.
#include "virtualboard/ft232r_usb/remote_usb_chip.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ftdi/remote/remote_protocol.h"
#include "virtualboard/ft232r_usb/ft232r_usb_device.h"
#include "virtualboard/ft232r_usb/usb_frame_clock.h"
#include "virtualboard/ft232r_usb/usb_pin_pace_setting.h"
#include "virtualboard/nvm_store.h"
#include "virtualboard/virtual_board.h"

namespace vboard {
namespace {

using usbchannel::Header;
using usbchannel::Op;

constexpr int kHelloLimitMs = 5000;

// The stream has no message boundaries, so the fixed-size header is read first and tells how many
// payload bytes follow. After a false the position in the stream is lost; both callers then give
// up the connection.
bool ReadMessage(int fd, Header* header, std::vector<std::uint8_t>* payload) {
  std::uint8_t head[usbchannel::kHeaderBytes];
  if (!ftdi::remote::ReceiveAll(fd, head, sizeof head)) return false;
  const auto decoded = usbchannel::DecodeHeader(head);
  if (!decoded) return false;
  *header = *decoded;
  payload->resize(header->payloadBytes);
  return ftdi::remote::ReceiveAll(fd, payload->data(), payload->size());
}

// Owns one file descriptor, so that each early return below closes it. A negative value owns
// nothing.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor does not close what the caller now owns.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The socket in `folder`, connected, when it may be trusted so far: a socket
// of our user's (never a symlink followed), answered by a process of our
// user's. -1 otherwise. `identity` is the folder's as opened.
int ConnectedSocket(const std::filesystem::path& folder, usbchannel::FolderIdentity* identity) {
  // O_PATH is enough for fstat and as the anchor of fstatat. Holding the folder open ties the
  // identity, the socket check and the connect to one directory, even if its path is renamed in
  // between.
  const Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return -1;
  struct stat folderStat {};
  struct stat socketStat {};
  if (::fstat(dir.get(), &folderStat) != 0) return -1;
  if (::fstatat(dir.get(), usbchannel::kSocketName, &socketStat, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISSOCK(socketStat.st_mode) || socketStat.st_uid != ::geteuid()) {
    return -1;
  }
  *identity = {folderStat.st_dev, folderStat.st_ino};
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Through the folder's descriptor, so that a path of any length fits.
  const std::string name = usbchannel::SocketNameThrough(dir.get());
  // The terminating NUL must fit too: with Linux's 108-byte sun_path the longest name is 107
  // characters.
  if (name.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return -1;  // a socket a killed device left
  }
  if (!ftdi::remote::PeerIsOurUser(fd.get())) return -1;
  return fd.release();
}

}  // namespace

// The handshake runs on the calling thread. The reading thread starts only in the constructor, so
// nothing else takes the hello's answer off the socket.
std::unique_ptr<RemoteUsbChip> RemoteUsbChip::Connect(const std::filesystem::path& folder) {
  usbchannel::FolderIdentity identity;
  Descriptor fd(ConnectedSocket(folder, &identity));
  if (fd.get() < 0) return nullptr;
  // The device keeps the chip's time and pace: what this program asks for
  // goes to it.
  BoardFaults pace;
  ApplyUsbPinPaceSetting(pace);
  Header hello{Op::kHello,
               0,
               UsbChipTimingAsked() ? 1 : 0,
               pace.pinBytesPerRateUnit,
               pace.unevenPaceSeed ? 1 : 0,
               0};
  std::vector<std::uint8_t> seed(8);
  // Low byte first: 0x0102 gives seed[0] = 0x02 and seed[1] = 0x01. No seed and a seed of 0 send
  // the same eight bytes, hence the separate flag in the header.
  for (int k = 0; k < 8; ++k) {
    seed[k] = static_cast<std::uint8_t>(pace.unevenPaceSeed.value_or(0) >> (8 * k));
  }
  // A device answers the hello at once; one that took the connection and
  // says nothing (stopped, hung) is not used. Later calls wait as long as
  // the device takes, as for a chip on a real bus.
  const auto bytes = usbchannel::Encode(hello, seed);
  if (!ftdi::remote::SetSocketTimeouts(fd.get(), kHelloLimitMs) ||
      !ftdi::remote::SendAll(fd.get(), bytes.data(), bytes.size())) {
    return nullptr;
  }
  Header answer;
  std::vector<std::uint8_t> payload;
  // The 0 lifts the hello's limit again. The reading thread may wait far longer than that with no
  // answer due, and a timed-out read would end it and mark the device gone.
  if (!ReadMessage(fd.get(), &answer, &payload) || answer.op != Op::kHello ||
      !ftdi::remote::SetSocketTimeouts(fd.get(), 0)) {
    return nullptr;
  }
  // The device serves another folder than the one named here (a socket
  // moved or linked in): never this folder's board.
  const auto served = usbchannel::DecodeIdentity(payload);
  if (!served || !(*served == identity)) return nullptr;
  return std::unique_ptr<RemoteUsbChip>(new RemoteUsbChip(fd.release()));
}

// The thread starts in the body, when every member it uses is initialised.
RemoteUsbChip::RemoteUsbChip(int fd) : fd_(fd) {
  reader_ = std::thread([this] { readAnswers(); });
}

// The shutdown wakes the reader from its blocking read so that the join can end. The descriptor is
// closed last, since its number could be reused while the reader still reads from it.
RemoteUsbChip::~RemoteUsbChip() {
  ::shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
}

// Sorts what arrives: ends of transfers queue for advance(), other answers wait by number for the
// call() that asked. It takes only inboxLock_, because call() holds chipLock_ while it waits for
// this thread.
void RemoteUsbChip::readAnswers() {
  for (;;) {
    Message message;
    if (!ReadMessage(fd_, &message.header, &message.payload)) break;
    {
      std::lock_guard lock(inboxLock_);
      const Op op = message.header.op;
      if (op == Op::kControl || op == Op::kBulk) {
        finished_.push_back(std::move(message));
      } else {
        answers_[message.header.id] = std::move(message);
      }
    }
    inboxChanged_.notify_all();
    UsbBusChanged();
  }
  {
    std::lock_guard lock(inboxLock_);
    // Set under inboxLock_, so a call() about to sleep cannot miss it. present_ belongs to
    // chipLock_ and is left for advance() to change.
    gone_ = true;
  }
  inboxChanged_.notify_all();
  UsbBusChanged();
}

// Callers hold chipLock_, which keeps the bytes of two messages from mixing on the stream.
bool RemoteUsbChip::send(const Header& header, std::span<const std::uint8_t> payload) const {
  const auto bytes = usbchannel::Encode(header, payload);
  return ftdi::remote::SendAll(fd_, bytes.data(), bytes.size());
}

// chipLock_ stays held for the whole round trip, so other threads' calls on this chip queue behind
// it. The wait itself lets go of inboxLock_ only, which the reader needs to deliver the answer.
std::optional<RemoteUsbChip::Message> RemoteUsbChip::call(Op op, std::int32_t a) const {
  const std::lock_guard held(chipLock_);
  if (!present_) return std::nullopt;
  const std::uint32_t id = nextId_++;
  if (!send(Header{op, id, a, 0, 0, 0})) return std::nullopt;
  std::unique_lock lock(inboxLock_);
  inboxChanged_.wait(lock, [&] { return gone_ || answers_.count(id) != 0; });
  // Looked up even when the device is gone: an answer that came in before the connection ended
  // still counts.
  const auto it = answers_.find(id);
  if (it == answers_.end()) return std::nullopt;
  Message answer = std::move(it->second);
  answers_.erase(it);
  return answer;
}

int RemoteUsbChip::resultOf(Op op, std::int32_t a) const {
  const auto answer = call(op, a);
  return answer ? answer->header.a : kUsbErrorNoDevice;
}

std::uint16_t RemoteUsbChip::productId() const {
  return Ft232rUsbDevice::kProductId;
}

// Answered from this side's own flag, without a round trip. After the device stops, the flag falls
// at the next advance().
int RemoteUsbChip::openNode() const {
  const std::lock_guard held(chipLock_);
  return present_ ? kUsbOk : kUsbErrorNoDevice;
}

int RemoteUsbChip::claim(bool detachKernelDriver, bool* detached) {
  *detached = false;
  const auto answer = call(Op::kClaim, detachKernelDriver ? 1 : 0);
  if (!answer) return kUsbErrorNoDevice;
  *detached = answer->header.b != 0;
  return answer->header.a;
}

int RemoteUsbChip::release() {
  // usbfs cancels what is still on its way when the interface goes; the
  // device ends them, and their answers follow.
  return resultOf(Op::kRelease);
}

int RemoteUsbChip::kernelDriverActive() const {
  return resultOf(Op::kDriverActive);
}

int RemoteUsbChip::detachKernelDriver() {
  return resultOf(Op::kDetach);
}

int RemoteUsbChip::attachKernelDriver() {
  return resultOf(Op::kAttach);
}

// A lost device gives kUsbErrorNoDevice, -4, which is not 0 and so reads as busy.
bool RemoteUsbChip::configurationBusy() const {
  return resultOf(Op::kConfigurationBusy) != 0;
}

int RemoteUsbChip::busReset() {
  return resultOf(Op::kBusReset);
}

// kUsbOk means only that the request was sent; result and data come through advance(). `transfer`
// and its buffer must stay alive until it is done or cancelled, since flying_ keeps a bare
// pointer.
int RemoteUsbChip::submitBulk(std::uint8_t endpoint, BusTransfer& transfer) {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (transfer.length < 0 || (transfer.data == nullptr && transfer.length > 0)) {
    return kUsbErrorInvalidParam;
  }
  if (endpoint != Ft232rUsbDevice::kEndpointOut && endpoint != Ft232rUsbDevice::kEndpointIn) {
    return kUsbErrorPipe;
  }
  // Applies to reads as well as writes. The cast is sound because negative lengths were refused
  // above.
  if (static_cast<std::uint32_t>(transfer.length) > usbchannel::kMaxPayload) {
    return kUsbErrorInvalidParam;
  }
  const std::uint32_t id = nextId_++;
  std::span<const std::uint8_t> out;
  if (endpoint == Ft232rUsbDevice::kEndpointOut) {
    out = {transfer.data, static_cast<std::size_t>(transfer.length)};
  }
  if (!send(Header{Op::kBulk, id, endpoint, 0, transfer.length, 0}, out)) {
    return kUsbErrorNoDevice;
  }
  // The answer may already be in finished_ by now, but advance() needs chipLock_, held here, so it
  // cannot look for the number before it is entered.
  flying_[id] = &transfer;
  return kUsbOk;
}

int RemoteUsbChip::submitControl(BusTransfer& transfer, std::uint8_t requestType,
                                 std::uint8_t request, std::uint16_t value, std::uint16_t index) {
  const std::lock_guard held(chipLock_);
  if (!present_) return kUsbErrorNoDevice;
  if (transfer.length < 0 || transfer.length > 0xFFFF ||
      (transfer.data == nullptr && transfer.length > 0)) {
    return kUsbErrorInvalidParam;
  }
  const std::uint32_t id = nextId_++;
  std::span<const std::uint8_t> out;
  // Bit 7 of the request type set means device to host: then only the length goes out, and the
  // data comes back with the answer.
  if ((requestType & 0x80) == 0) out = {transfer.data, static_cast<std::size_t>(transfer.length)};
  // Two fields share each number: type 0x40 with request 0x03 packs to 0x0340, value 0x0010 with
  // index 0x0001 to 0x00010010. The index is widened to unsigned first, as 0x8000 and above would
  // otherwise shift into the sign bit of an int.
  const Header header{Op::kControl,
                      id,
                      requestType | request << 8,
                      static_cast<std::int32_t>(value | static_cast<std::uint32_t>(index) << 16),
                      transfer.length,
                      0};
  if (!send(header, out)) return kUsbErrorNoDevice;
  flying_[id] = &transfer;
  return kUsbOk;
}

// Finishes transfers on the caller's thread under chipLock_; the reader never touches a transfer
// or its buffer.
void RemoteUsbChip::advance() {
  const std::lock_guard held(chipLock_);
  std::deque<Message> finished;
  bool gone = false;
  {
    std::lock_guard lock(inboxLock_);
    // Swapping keeps inboxLock_ short. gone_ is read in the same hold, and the reader queues
    // nothing after setting it, so a true here means that the last answers are in `finished`.
    finished.swap(finished_);
    gone = gone_;
  }
  const Nanos now = UsbNow();
  for (const Message& m : finished) {
    const auto it = flying_.find(m.header.id);
    if (it == flying_.end()) continue;  // cancelled here meanwhile
    BusTransfer& transfer = *it->second;
    flying_.erase(it);
    if (m.header.c == usbchannel::kSaysLine) {
      // The device's board could not store a change: said here, on the
      // program's stderr, as the board in this process says it.
      SayOnStderr(std::string(m.payload.begin(), m.payload.end()));
      transfer.moved = 0;
      transfer.result = m.header.a;
      transfer.doneAt = now;
      transfer.done = true;
      continue;
    }
    // Never copies past the caller's buffer: a 64-byte payload for a 62-byte transfer copies 62.
    const std::size_t fits = std::min<std::size_t>(m.payload.size(), transfer.length);
    if (fits > 0) std::copy_n(m.payload.begin(), fits, transfer.data);
    transfer.moved = m.header.b;
    transfer.result = m.header.a;
    transfer.doneAt = now;
    transfer.done = true;
  }
  // Comes after the loop, so transfers the device did finish keep their own results and only the
  // rest fail.
  if (gone && present_) {
    // The device stopped: for this program the chip is unplugged.
    present_ = false;
    endFlying(kUsbErrorNoDevice);
  }
}

// Callers hold chipLock_. `moved` keeps its value, and with the map emptied a late answer finds no
// transfer to write to.
void RemoteUsbChip::endFlying(int result) {
  const Nanos now = UsbNow();
  for (auto& [id, transfer] : flying_) {
    transfer->doneAt = now;
    transfer->result = result;
    transfer->done = true;
  }
  flying_.clear();
}

// The map is keyed by number, so the transfer is searched by address. One that is not on its way,
// such as one already finished, is left untouched.
void RemoteUsbChip::cancel(BusTransfer& transfer, int result) {
  const std::lock_guard held(chipLock_);
  for (auto it = flying_.begin(); it != flying_.end(); ++it) {
    if (it->second != &transfer) continue;
    // The number to cancel travels as an argument; the message's own is 0, as no answer is
    // awaited. Whether the send succeeds does not matter, since the transfer ends here either way.
    send(Header{Op::kCancel, 0, static_cast<std::int32_t>(it->first), result, 0, 0});
    flying_.erase(it);
    // What the device moved of it before the cancel is not waited for.
    transfer.doneAt = UsbNow();
    transfer.result = result;
    transfer.done = true;
    return;
  }
}

// An empty list also results when the device is gone, not only when it reports nothing.
std::vector<std::string> RemoteUsbChip::violations() {
  std::vector<std::string> lines;
  const auto answer = call(Op::kViolations);
  if (!answer) return lines;
  std::string text(answer->payload.begin(), answer->payload.end());
  std::size_t at = 0;
  while (at < text.size()) {
    // The last line may lack its newline: find then gives npos, and min turns that into the text's
    // end. "a\nb" yields "a", then "b" from position 2; a final newline adds no empty line.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Ends the transfers at once instead of waiting for the reader to notice the shutdown. With
// present_ already false, a later advance() does not end them again. The descriptor stays open
// until the destructor has joined the reader.
void RemoteUsbChip::unplug() {
  const std::lock_guard held(chipLock_);
  present_ = false;
  endFlying(kUsbErrorNoDevice);
  ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace vboard
