// The wire format between the board tool's `virtual` FTDI driver and the
// virtual-board device process: one request, one response, over a Unix
// stream socket. Each request is one FTDI driver call; the device answers
// with the status the board gave and, for a read, the sampled pin bytes.
//
// Little-endian fixed headers, then an optional payload:
//   request  = op (1 byte), arg1 (4), arg2 (4), payload length (4), payload
//   response = status (4), value (4), payload length (4), payload
// The status is an FtStatus, or kStatusNotStored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ftdi::remote {

enum class Op : std::uint8_t {
  kOpen = 1,         // arg1 = device index
  kClose = 2,        // arg1 = kKeepConnection: the next Open comes on this connection
  kSetBitMode = 3,   // arg1 = mask, arg2 = mode
  kSetBaudRate = 4,  // arg1 = rate
  kWrite = 5,        // payload = the bytes; response value = bytes written
  kRead = 6,         // arg1 = count; response payload = the bytes, value = count read
  // Which device the chip's own serial port is (a pseudo-terminal's path),
  // so that a terminal finds the board's COM port without being told. Needs
  // no open; a connection that has not opened the board ends after it.
  kSerialPortPath = 7,  // response payload = the path
};

// A Close that keeps the client connected, and so the board claimed, for the
// command's next transfer.
inline constexpr std::uint32_t kKeepConnection = 1;

// The status of a response whose call changed the board's flash, EEPROM,
// fuses or lock bits (or let the program's EEPROM be taken back) without the
// device being able to store the change in its folder, a full disk say. The
// payload is the device's line saying why (UTF-8, naming the folder and the
// system's reason); `value` is what the call's own response would carry. The
// client says the line and fails the call with FT_IO_ERROR, so the command
// that made the change ends as failed, not as done. No FtStatus has this
// number.
inline constexpr std::int32_t kStatusNotStored = 0x100;

// The link's largest transfer is one flash page, 12,384 pin states; its
// buffers hold 65,536. Anything beyond this limit is a broken peer.
inline constexpr std::uint32_t kMaxPayload = 1u << 16;

inline constexpr std::size_t kRequestHeaderBytes = 13;
inline constexpr std::size_t kResponseHeaderBytes = 12;

struct RequestHeader {
  Op op = Op::kOpen;
  std::uint32_t arg1 = 0;
  std::uint32_t arg2 = 0;
  std::uint32_t payloadBytes = 0;
};

struct ResponseHeader {
  std::int32_t status = 0;
  std::uint32_t value = 0;
  std::uint32_t payloadBytes = 0;
};

std::array<std::uint8_t, kRequestHeaderBytes> EncodeRequestHeader(const RequestHeader& header);
std::array<std::uint8_t, kResponseHeaderBytes> EncodeResponseHeader(const ResponseHeader& header);

// nullopt for an unknown op, a payload beyond kMaxPayload, or a payload on a
// request that carries none (only Write carries one; a Read may ask for at
// most kMaxPayload bytes).
std::optional<RequestHeader> DecodeRequestHeader(std::span<const std::uint8_t> bytes);
// nullopt for a payload beyond kMaxPayload.
std::optional<ResponseHeader> DecodeResponseHeader(std::span<const std::uint8_t> bytes);

// Blocking whole-buffer transfers on a socket whose time-outs are set with
// SO_SNDTIMEO / SO_RCVTIMEO. False on a time-out, a closed peer or any error;
// sending never raises SIGPIPE.
bool SendAll(int fd, const std::uint8_t* data, std::size_t count);
bool ReceiveAll(int fd, std::uint8_t* data, std::size_t count);

// Sets both time-outs of a socket.
bool SetSocketTimeouts(int fd, int milliseconds);

// True when the process on the other end of a Unix socket runs as our user.
bool PeerIsOurUser(int fd);

}  // namespace ftdi::remote
