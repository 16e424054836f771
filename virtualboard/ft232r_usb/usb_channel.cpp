// The USB-level channel's messages; see usb_channel.h.
#include "virtualboard/ft232r_usb/usb_channel.h"

#include <algorithm>

namespace vboard::usbchannel {
namespace {

// Turns the channel's messages into bytes and back, without touching a socket or keeping state
// between calls. Encode counts the payload, then puts the bytes from EncodeHeader in front of it;
// DecodeHeader checks such a header and yields the number of payload bytes that follow. Numbers
// are written byte by byte, lowest first, so the layout depends neither on the host's byte order
// nor on struct padding: 0x01020304 becomes 04 03 02 01.
void PutWord(std::uint8_t* at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::uint32_t GetWord(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(at[k]) << (8 * k);
  return value;
}

void PutLong(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

std::uint64_t GetLong(const std::uint8_t* at) {
  std::uint64_t value = 0;
  // The byte is widened before the shift, since a promoted int cannot be shifted by 32 bits or
  // more.
  for (int k = 0; k < 8; ++k) value |= static_cast<std::uint64_t>(at[k]) << (8 * k);
  return value;
}

}  // namespace

std::array<std::uint8_t, kHeaderBytes> EncodeHeader(const Header& header) {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  PutWord(&bytes[0], static_cast<std::uint32_t>(header.op));
  PutWord(&bytes[4], header.id);
  // The signed fields travel as their bit pattern: -1 goes out as FF FF FF FF and DecodeHeader's
  // cast gives -1 back.
  PutWord(&bytes[8], static_cast<std::uint32_t>(header.a));
  PutWord(&bytes[12], static_cast<std::uint32_t>(header.b));
  PutWord(&bytes[16], static_cast<std::uint32_t>(header.c));
  PutWord(&bytes[20], header.payloadBytes);
  return bytes;
}

std::optional<Header> DecodeHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  Header header;
  const std::uint32_t op = GetWord(&bytes[0]);
  // Op's values run from 1 without gaps, so two bounds suffice; an operation added after
  // kViolations is refused until the upper bound moves.
  if (op < static_cast<std::uint32_t>(Op::kHello) ||
      op > static_cast<std::uint32_t>(Op::kViolations)) {
    return std::nullopt;
  }
  header.op = static_cast<Op>(op);
  header.id = GetWord(&bytes[4]);
  header.a = static_cast<std::int32_t>(GetWord(&bytes[8]));
  header.b = static_cast<std::int32_t>(GetWord(&bytes[12]));
  header.c = static_cast<std::int32_t>(GetWord(&bytes[16]));
  header.payloadBytes = GetWord(&bytes[20]);
  // The limit itself passes: 16777216 is accepted, 16777217 is not.
  if (header.payloadBytes > kMaxPayload) return std::nullopt;
  return header;
}

std::vector<std::uint8_t> Encode(Header header, std::span<const std::uint8_t> payload) {
  // Overwrites whatever length the caller put in; the header is a copy, so the caller's own stays
  // as it was.
  header.payloadBytes = static_cast<std::uint32_t>(payload.size());
  const auto head = EncodeHeader(header);
  std::vector<std::uint8_t> bytes(head.size() + payload.size());
  std::copy(head.begin(), head.end(), bytes.begin());
  std::copy(payload.begin(), payload.end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(head.size()));
  return bytes;
}

std::vector<std::uint8_t> EncodeIdentity(const FolderIdentity& identity) {
  std::vector<std::uint8_t> bytes;
  PutLong(bytes, static_cast<std::uint64_t>(identity.device));
  PutLong(bytes, static_cast<std::uint64_t>(identity.inode));
  return bytes;
}

std::optional<FolderIdentity> DecodeIdentity(std::span<const std::uint8_t> bytes) {
  // Exactly two 8-byte numbers; unlike in DecodeHeader, surplus bytes are refused too.
  if (bytes.size() != 16) return std::nullopt;
  return FolderIdentity{static_cast<dev_t>(GetLong(&bytes[0])),
                        static_cast<ino_t>(GetLong(&bytes[8]))};
}

std::string SocketNameThrough(int folderFd) {
  return "/proc/self/fd/" + std::to_string(folderFd) + "/" + kSocketName;
}

}  // namespace vboard::usbchannel
