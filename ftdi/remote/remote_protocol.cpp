/*
 * Packs and unpacks the fixed headers and moves whole buffers over a socket. A receiver reads
 * exactly one header with ReceiveAll and decodes it, and only then knows how many payload bytes
 * follow. The decoders therefore check the length before a caller acts on it. After a failed
 * transfer an unknown part of the message may have moved, so the stream no longer stands at a
 * message boundary.
 */
#include "ftdi/remote/remote_protocol.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace ftdi::remote {
namespace {

// Shifts give the same byte order on every host: 0x00012345 goes out as 45 23 01 00.
void PutU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in) {
  std::uint32_t value = 0;
  // Widened before the shift, since a byte of 0x80 or more moved up by 24 would reach the sign bit
  // of an int.
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

// Relies on the op numbers having no gaps; an op added after the last one needs this upper bound
// moved.
bool KnownOp(std::uint8_t op) {
  return op >= static_cast<std::uint8_t>(Op::kOpen) &&
         op <= static_cast<std::uint8_t>(Op::kSerialPortPath);
}

}  // namespace

std::array<std::uint8_t, kRequestHeaderBytes> EncodeRequestHeader(const RequestHeader& header) {
  std::array<std::uint8_t, kRequestHeaderBytes> out{};
  out[0] = static_cast<std::uint8_t>(header.op);
  PutU32(&out[1], header.arg1);
  PutU32(&out[5], header.arg2);
  PutU32(&out[9], header.payloadBytes);
  return out;
}

std::array<std::uint8_t, kResponseHeaderBytes> EncodeResponseHeader(const ResponseHeader& header) {
  std::array<std::uint8_t, kResponseHeaderBytes> out{};
  // A negative status travels as its two's complement bits, and the decoder's cast brings it back.
  PutU32(&out[0], static_cast<std::uint32_t>(header.status));
  PutU32(&out[4], header.value);
  PutU32(&out[8], header.payloadBytes);
  return out;
}

std::optional<RequestHeader> DecodeRequestHeader(std::span<const std::uint8_t> bytes) {
  // The size is tested first, because indexing a span is not bounds-checked.
  if (bytes.size() < kRequestHeaderBytes || !KnownOp(bytes[0])) return std::nullopt;
  RequestHeader header;
  header.op = static_cast<Op>(bytes[0]);
  header.arg1 = GetU32(&bytes[1]);
  header.arg2 = GetU32(&bytes[5]);
  header.payloadBytes = GetU32(&bytes[9]);
  if (header.payloadBytes > kMaxPayload) return std::nullopt;
  if (header.op != Op::kWrite && header.payloadBytes != 0) return std::nullopt;
  // The bytes read come back as one payload, so the count has the same limit: 65,536 passes,
  // 65,537 does not.
  if (header.op == Op::kRead && header.arg1 > kMaxPayload) return std::nullopt;
  return header;
}

std::optional<ResponseHeader> DecodeResponseHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kResponseHeaderBytes) return std::nullopt;
  ResponseHeader header;
  header.status = static_cast<std::int32_t>(GetU32(&bytes[0]));
  header.value = GetU32(&bytes[4]);
  header.payloadBytes = GetU32(&bytes[8]);
  if (header.payloadBytes > kMaxPayload) return std::nullopt;
  return header;
}

bool SendAll(int fd, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::send(fd, data, count, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    // May deliver only part of the buffer, hence the loop; the socket's time-out applies to each
    // call, not to the whole buffer.
    ssize_t n = ::recv(fd, data, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // 0: the peer has gone; -1 with EAGAIN: time-out
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SetSocketTimeouts(int fd, int milliseconds) {
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  // The microseconds must stay below one million: 1500 ms becomes 1 s and 500,000 µs.
  tv.tv_usec = (milliseconds % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool PeerIsOurUser(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  return cred.uid == ::getuid();
}

}  // namespace ftdi::remote
