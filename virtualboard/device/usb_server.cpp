// The device's side of the USB-level channel; see usb_server.h.
#include "virtualboard/device/usb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/system_error.h"
#include "ftdi/remote/remote_protocol.h"
#include "virtualboard/ft232r_usb/usb_frame_clock.h"

namespace vboard::device {
namespace {

using usbchannel::Header;
using usbchannel::Op;

// Bit 7 gives the direction both in an endpoint address and in a control request type: 0x81 is in,
// 0x02 is out.
constexpr std::uint8_t kDirectionIn = 0x80;
// FTDI's vendor request that sets the divisor, as ftdi_sio sends it.
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kSetBaudRateRequest = 0x03;

}  // namespace

// Keeps references only: the device, the board and the lock must outlive the server, because its
// destructor still takes the lock and cancels transfers.
UsbServer::UsbServer(Ft232rUsbDevice& usb, VirtualBoard& board, std::mutex& boardLock,
                     ChipUart* uart)
    : usb_(usb), board_(board), boardLock_(boardLock), uart_(uart) {}

// The thread has to end first, since it uses the connections and descriptors released below.
// listenFd_ is set only after bind and listen succeeded, so a server that never got that far
// removes no socket. The folder's descriptor goes last because unlinkat needs it.
UsbServer::~UsbServer() {
  if (thread_.joinable()) {
    const char stop = 0;
    (void)!::write(wakeFds_[1], &stop, 1);
    thread_.join();
  }
  {
    const std::lock_guard lock(boardLock_);
    for (auto& connection : connections_) drop(*connection);
  }
  for (int fd : wakeFds_) {
    if (fd >= 0) ::close(fd);
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlinkat(folderFd_, usbchannel::kSocketName, 0);
  }
  if (folderFd_ >= 0) ::close(folderFd_);
}

bool UsbServer::listen(const std::filesystem::path& folder, std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = (folder / usbchannel::kSocketName).string() + ": " + what;
    return false;
  };
  // This descriptor pins the folder for the server's whole life: the stat, the removal of the
  // socket and the bind address all go through it. Its device and inode numbers are what a program
  // gets in answer to kHello.
  folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat folderStat {};
  if (folderFd_ < 0 || ::fstat(folderFd_, &folderStat) != 0) {
    return fail(base::SystemErrorText(errno));
  }
  folder_ = {folderStat.st_dev, folderStat.st_ino};
  struct stat old {};
  if (::fstatat(folderFd_, usbchannel::kSocketName, &old, AT_SYMLINK_NOFOLLOW) == 0) {
    // This device holds the folder's lock: a socket there is a killed
    // device's. Anything else is not ours to remove.
    if (!S_ISSOCK(old.st_mode)) return fail("ist kein Socket; das Board lässt es stehen");
    ::unlinkat(folderFd_, usbchannel::kSocketName, 0);
  }
  if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) return fail(base::SystemErrorText(errno));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(base::SystemErrorText(errno));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Through the folder's descriptor, so that a folder of any path length works.
  const std::string name = usbchannel::SocketNameThrough(folderFd_);
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  // A mask of 0177 leaves 0600 of 0777, so the socket is the owner's alone from the moment bind
  // creates it. The mask belongs to the whole process and is put back at once.
  const mode_t mask = ::umask(0177);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(mask);
  if (bound != 0 || ::listen(fd, 8) != 0) {
    // Saved before close(), which may overwrite errno.
    const int failure = errno;
    ::close(fd);
    return fail(base::SystemErrorText(failure));
  }
  listenFd_ = fd;
  return true;
}

void UsbServer::start() {
  thread_ = std::thread([this] { serve(); });
}

// One round waits without the lock, then does all its work under it: requests in, new connections,
// finished transfers, replies out, and last the removal of broken connections. The wait must stay
// outside the lock, or the other threads could not reach the board while this one sleeps.
void UsbServer::serve() {
  std::vector<pollfd> fds;
  Nanos wake = 0;
  for (;;) {
    fds.assign({{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}});
    for (const auto& connection : connections_) {
      const short events = static_cast<short>(POLLIN | (connection->toSend.empty() ? 0 : POLLOUT));
      fds.push_back({connection->fd, events, 0});
    }
    timespec timeout{};
    timespec* limit = nullptr;
    // Zero stands for no deadline, and ppoll then waits for a descriptor alone. A deadline already
    // past is clamped to a zero wait; 1,500,000,000 ns left becomes 1 s and 500,000,000 ns.
    if (wake != 0) {
      const Nanos left = std::max<Nanos>(0, wake - UsbNow());
      timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
      limit = &timeout;
    }
    if (::ppoll(fds.data(), fds.size(), limit, nullptr) < 0 && errno != EINTR) return;
    // The destructor's byte is never read from the pipe; its arrival is enough to end the thread.
    if (fds[0].revents != 0) return;

    const std::lock_guard lock(boardLock_);
    // fds[2 + k] belongs to connections_[k] only while the list is as it was polled. That is why a
    // new connection is accepted after this loop and a broken one is merely marked until the end
    // of the round.
    const std::size_t polled = fds.size() - 2;
    for (std::size_t k = 0; k < polled; ++k) {
      Connection& connection = *connections_[k];
      const short got = fds[2 + k].revents;
      if ((got & POLLOUT) != 0) flush(connection);
      if ((got & (POLLIN | POLLHUP | POLLERR)) != 0) receive(connection);
    }
    if ((fds[1].revents & POLLIN) != 0) accept();
    // Runs before the flush, so replies to transfers that are finished by now leave in the same
    // round.
    wake = answerFinished();
    for (auto& connection : connections_) {
      if (!connection->broken) flush(*connection);
    }
    for (auto& connection : connections_) {
      if (connection->broken) drop(*connection);
    }
    // drop() has set fd to -1 and given up any claim, so claimedBy_ cannot point at a connection
    // freed here.
    std::erase_if(connections_, [](const auto& c) { return c->fd < 0; });
  }
}

void UsbServer::accept() {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  // One connection is taken per round; others still queued make the next poll return at once.
  if (fd < 0) return;
  if (!ftdi::remote::PeerIsOurUser(fd) || connections_.size() >= kMostConnections) {
    ::close(fd);
    return;
  }
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  connections_.push_back(std::move(connection));
}

void UsbServer::receive(Connection& connection) {
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      connection.broken = true;  // the program is gone
      return;
    }
    connection.received.insert(connection.received.end(), chunk, chunk + n);
  }
  // `at` counts the bytes of messages already handled. They are erased together after the loop, so
  // the payload spans given to handle() stay valid meanwhile, and an incomplete message stays for
  // the next call.
  std::size_t at = 0;
  while (connection.received.size() - at >= usbchannel::kHeaderBytes) {
    const auto header = usbchannel::DecodeHeader(
        std::span(connection.received).subspan(at, usbchannel::kHeaderBytes));
    if (!header) {
      connection.broken = true;  // not our protocol: no way to resynchronise
      return;
    }
    const std::size_t whole = usbchannel::kHeaderBytes + header->payloadBytes;
    if (connection.received.size() - at < whole) break;
    handle(connection, *header,
           std::span(connection.received)
               .subspan(at + usbchannel::kHeaderBytes, header->payloadBytes));
    // Done after each message, because a claim, release, detach or attach may have changed the
    // driver's binding, and the UART must follow before the next message is handled.
    followKernelDriver();
    at += whole;
  }
  connection.received.erase(connection.received.begin(),
                            connection.received.begin() + static_cast<std::ptrdiff_t>(at));
}

void UsbServer::answer(Connection& connection, Header header,
                       std::span<const std::uint8_t> payload) {
  const auto bytes = usbchannel::Encode(header, payload);
  connection.toSend.insert(connection.toSend.end(), bytes.begin(), bytes.end());
}

void UsbServer::handle(Connection& connection, const Header& header,
                       std::span<const std::uint8_t> payload) {
  // The copy keeps the operation and the id, by which the program can match the reply to its
  // request.
  Header reply = header;
  reply.a = reply.b = reply.c = 0;
  const bool otherHolds = claimedBy_ != nullptr && claimedBy_ != &connection;
  switch (header.op) {
    case Op::kHello: {
      // These settings are only stored here; claim() hands them to the chip. A pace other than the
      // nominal one counts as measured.
      connection.timing = header.a != 0;
      connection.pace =
          header.b == ftdi::kNominalPinPace ? ftdi::kNominalPinPace : ftdi::kMeasuredPinPace;
      if (header.c != 0 && payload.size() == 8) {
        std::uint64_t seed = 0;
        // The seed's lowest byte comes first: 01 02 followed by six zero bytes gives 0x0201, which
        // is 513.
        for (int k = 0; k < 8; ++k) seed |= static_cast<std::uint64_t>(payload[k]) << (8 * k);
        connection.paceSeed = seed;
      }
      return answer(connection, reply, usbchannel::EncodeIdentity(folder_));
    }
    case Op::kClaim: {
      // Has to precede the claim: once the claim has detached the driver, the binding this
      // condition tests is gone, and the chip would miss the terminal's last rate.
      if (header.a != 0 && !otherHolds && usb_.kernelDriverBound()) terminalRateToChip();
      bool detached = false;
      reply.a = claim(connection, header.a != 0, &detached);
      reply.b = detached ? 1 : 0;
      return answer(connection, reply);
    }
    case Op::kRelease:
      reply.a = release(connection);
      return answer(connection, reply);
    case Op::kDriverActive:
      // usbfs is bound for the holder, and libusb does not count it.
      reply.a = otherHolds ? 0 : usb_.kernelDriverActive();
      return answer(connection, reply);
    case Op::kDetach:
      if (!otherHolds && usb_.kernelDriverBound()) terminalRateToChip();
      reply.a = otherHolds ? kUsbErrorNotFound : usb_.detachKernelDriver();
      return answer(connection, reply);
    case Op::kAttach:
      reply.a = otherHolds ? kUsbErrorBusy : usb_.attachKernelDriver();
      // With the driver back, the terminal's rate counts again and replaces the divisor a program
      // may have left.
      if (reply.a == kUsbOk) terminalRateToChip();
      return answer(connection, reply);
    case Op::kConfigurationBusy:
      reply.a = usb_.configurationBusy() ? 1 : 0;
      return answer(connection, reply);
    case Op::kBusReset:
      reply.a = usb_.busReset();
      return answer(connection, reply);
    case Op::kControl:
    case Op::kBulk:
      return submit(connection, header, payload);
    case Op::kCancel:
      // No reply is sent for the cancel itself. The transfer stays pending, and answerFinished()
      // reports it once it is marked done; an unknown id or a finished transfer changes nothing.
      for (auto& p : connection.pending) {
        if (p->id == static_cast<std::uint32_t>(header.a) && !p->bus.done) {
          usb_.cancel(p->bus, header.b);
        }
      }
      return;
    case Op::kViolations: {
      std::string text;
      for (const std::string& line : board_.violations()) text += line + "\n";
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
      return answer(connection, reply, std::span(bytes, text.size()));
    }
  }
}

int UsbServer::claim(Connection& connection, bool detach, bool* detached) {
  *detached = false;
  // Claiming again is harmless for the holder: it succeeds, reports no detach and leaves the
  // settings as they are.
  if (claimedBy_ == &connection) return kUsbOk;
  if (claimedBy_ != nullptr) return kUsbErrorBusy;
  // The claiming program's time and pace, for as long as it holds the chip.
  usb_.keepChipTime(connection.timing);
  board_.setPinPace(connection.pace, connection.paceSeed);
  // A program on the bus reads mode 1's samples as from a real chip; the
  // `virtual` driver's sessions never asked for them.
  board_.sampleInAsyncMode(true);
  const int claimed = usb_.claim(detach, detached);
  // The three settings above were applied before the attempt, so a failed claim must undo them
  // all, to the same values release() restores.
  if (claimed != kUsbOk) {
    usb_.keepChipTime(false);
    board_.setPinPace(ftdi::kMeasuredPinPace, std::nullopt);
    board_.sampleInAsyncMode(false);
    return claimed;
  }
  claimedBy_ = &connection;
  return kUsbOk;
}

int UsbServer::release(Connection& connection) {
  if (claimedBy_ != &connection) return kUsbErrorNotFound;
  const int released = usb_.release();
  // Cleared whatever the device returned, so a failed release still frees the claim for the next
  // program.
  claimedBy_ = nullptr;
  // Between claims the chip is the device's again: no chip's time of its
  // own, and the pace its `virtual` clients get.
  usb_.keepChipTime(false);
  board_.setPinPace(ftdi::kMeasuredPinPace, std::nullopt);
  board_.sampleInAsyncMode(false);
  return released;
}

void UsbServer::submit(Connection& connection, const Header& header,
                       std::span<const std::uint8_t> payload) {
  auto p = std::make_unique<Pending>();
  p->id = header.id;
  // A negative length counts as 0. The payload is fitted to the length: with length 4, two bytes
  // are followed by two zeros, and of six bytes the first four are kept.
  const int length = std::max(0, header.c);
  p->buffer.assign(static_cast<std::size_t>(length), 0);
  std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), p->buffer.size()),
              p->buffer.begin());
  // The transfer points into the buffer, so the buffer must not be resized from here on. Moving
  // the unique_ptr into the pending list moves neither of them.
  p->bus.data = p->buffer.data();
  p->bus.length = length;
  // The board could not store a change (a full disk): the transfer after
  // it fails, and the program says why, as with the chip in its own process.
  if (const auto lost = board_.takeSaveFailure()) {
    const Header reply{header.op, header.id, kUsbErrorIo, 0, usbchannel::kSaysLine, 0};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lost->data());
    return answer(connection, reply, std::span(bytes, lost->size()));
  }
  int submitted = kUsbOk;
  if (header.op == Op::kBulk) {
    const auto endpoint = static_cast<std::uint8_t>(header.a);
    p->in = (endpoint & kDirectionIn) != 0;
    // The bulk endpoints are the claim's: another program's transfers never
    // reach them.
    submitted = claimedBy_ == &connection ? usb_.submitBulk(endpoint, p->bus) : kUsbErrorIo;
  } else {
    // Two values share header.a: 0x0340 is request type 0x40 and request 0x03. header.b carries
    // two 16-bit words, the low half passed first. Unlike bulk transfers, control transfers need
    // no claim here.
    const auto requestType = static_cast<std::uint8_t>(header.a & 0xFF);
    p->in = (requestType & kDirectionIn) != 0;
    const auto words = static_cast<std::uint32_t>(header.b);
    submitted = usb_.submitControl(p->bus, requestType, static_cast<std::uint8_t>(header.a >> 8),
                                   static_cast<std::uint16_t>(words & 0xFFFF),
                                   static_cast<std::uint16_t>(words >> 16));
  }
  // A refused transfer is answered at once and never enters the pending list.
  if (submitted != kUsbOk) {
    Header reply = header;
    reply.a = submitted;
    reply.b = reply.c = 0;
    return answer(connection, reply);
  }
  connection.pending.push_back(std::move(p));
}

// Returns the soonest time at which serve() has to look again, or 0 when no transfer sets one.
Nanos UsbServer::answerFinished() {
  usb_.advance();
  const Nanos now = UsbNow();
  Nanos next = 0;
  // Zero means unset and must not win the minimum: 500, 300 and 900 in turn give 500, 300 and 300.
  auto soonest = [&next](Nanos at) { next = next == 0 ? at : std::min(next, at); };
  for (auto& connection : connections_) {
    auto& pending = connection->pending;
    for (auto& p : pending) {
      if (!p->bus.done) {
        // While chip time is kept, an unfinished transfer is looked at again when the current USB
        // frame ends; otherwise it sets no deadline.
        if (usb_.chipTimeKept()) soonest(UsbFrameEnd(now));
        continue;
      }
      // The result exists but is due later; it is held back so that the program does not see it
      // before its time.
      if (p->bus.doneAt > now) {
        soonest(p->bus.doneAt);
        continue;
      }
      const Op op = p->bus.kind == BusTransfer::kControl ? Op::kControl : Op::kBulk;
      const Header reply{op, p->id, p->bus.result, p->bus.moved, 0, 0};
      // Only inward transfers carry data back, limited to the buffer: 3 bytes moved into a buffer
      // of 64 return 3, and a negative count returns none. For outward ones the count in the
      // header is all the program gets.
      const std::size_t back =
          p->in ? std::min<std::size_t>(static_cast<std::size_t>(std::max(p->bus.moved, 0)),
                                        p->buffer.size())
                : 0;
      answer(*connection, reply, std::span(p->buffer.data(), back));
      // Leaves a null entry instead of erasing, which would invalidate the running loop; the nulls
      // are removed after it.
      p.reset();
    }
    std::erase(pending, nullptr);
  }
  return next;
}

// Sends as much as the socket takes. What remains in toSend makes serve() poll for POLLOUT, so a
// slow reader holds up neither the thread nor the other connections. MSG_NOSIGNAL turns a vanished
// reader into an error return instead of SIGPIPE.
void UsbServer::flush(Connection& connection) {
  std::size_t sent = 0;
  while (sent < connection.toSend.size()) {
    const ssize_t n = ::send(connection.fd, connection.toSend.data() + sent,
                             connection.toSend.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;  // the rest when the program reads
    if (n <= 0) {
      connection.broken = true;
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  connection.toSend.erase(connection.toSend.begin(),
                          connection.toSend.begin() + static_cast<std::ptrdiff_t>(sent));
}

void UsbServer::terminalRateToChip() {
  if (uart_ == nullptr) return;
  const std::uint32_t rate = uart_->terminalRate();
  if (rate == 0) return;  // B0: ftdi_sio leaves the divisor as it is
  // The divisor is wider than one 16-bit word, so its low half goes in the first word of the
  // request and the rest in the second.
  const std::uint32_t encoded = EncodedFt232rDivisor(rate);
  // A chip the `virtual` driver's client has open keeps the divisor it set.
  usb_.control(kVendorOut, kSetBaudRateRequest, static_cast<std::uint16_t>(encoded & 0xFFFF),
               static_cast<std::uint16_t>(encoded >> 16), nullptr, 0);
}

void UsbServer::followKernelDriver() {
  if (uart_ != nullptr) uart_->setKernelDriverBound(usb_.kernelDriverBound());
}

void UsbServer::drop(Connection& connection) {
  // As usbfs when a program's descriptor closes: its transfers are
  // cancelled and its claim released; the chip keeps its mode and pins.
  for (auto& p : connection.pending) {
    // Cancelled before the list is cleared, because the transfers and their buffers are freed
    // there. No replies are queued, as the connection is closing.
    if (!p->bus.done) usb_.cancel(p->bus, kUsbErrorNoDevice);
  }
  connection.pending.clear();
  if (claimedBy_ == &connection) release(connection);
  if (connection.fd >= 0) ::close(connection.fd);
  connection.fd = -1;
}

}  // namespace vboard::device
