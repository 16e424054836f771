// The USB-level channel between a program on the libusb stand-in and the
// virtual-board process that serves the same board folder: the device hosts
// the FT232R's USB side over its own board (the one its `virtual` clients
// and its simavr run see), and the stand-in forwards claims, ftdi_sio's
// binding and every control and bulk transfer to it. So there is one chip
// per board folder, however many programs reach it.
//
// The device listens on `usb.sock` inside the board folder, a folder that is
// the user's alone (board_folder.h); several devices, one per folder, run
// at once. The stand-in reaches the socket through a descriptor of the
// folder (/proc/self/fd/N/usb.sock), so a folder of any path length works,
// and trusts it only when the socket belongs to its user, the peer runs as
// its user (SO_PEERCRED), and the device names the very folder (device and
// inode) the stand-in opened.
//
// Messages, both ways: a fixed header of little-endian words, then
// `payloadBytes` bytes. The stand-in numbers its requests; the device
// answers each with the same number (a transfer when it is done).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vboard::usbchannel {

inline constexpr const char* kSocketName = "usb.sock";

enum class Op : std::uint32_t {
  // The stand-in's first word: a = TORVIK_USB_TIMING=chip (0 or 1),
  // b = pin pace (4 or 16), c = 1 for uneven states from the seed in the
  // payload's 8 bytes. Answer: payload = the folder's st_dev and st_ino.
  kHello = 1,
  kClaim,    // a = detach ftdi_sio first; answer a = result, b = detached
  kRelease,  // answer a = result
  kDriverActive,
  kDetach,
  kAttach,
  kConfigurationBusy,  // answer a = 1 when busy
  kBusReset,
  // a = bmRequestType | bRequest << 8, b = wValue | wIndex << 16,
  // c = wLength; payload: the data stage of an OUT request. Answer when
  // done: a = result, b = bytes moved, payload: an IN request's data.
  kControl,
  // a = endpoint, c = length; payload: an OUT transfer's bytes. Answer when
  // done: a = result, b = bytes moved, payload: what an IN transfer moved.
  // A transfer refused because the board folder could not store a change
  // (a full disk) is answered with c = kSaysLine and the board's line as
  // payload, for the program to say on its stderr (so does kControl).
  kBulk,
  // a = the number of the transfer to take off the bus, b = its result;
  // the transfer's own answer follows.
  kCancel,
  // Answer: payload = the board's timing and protocol violations, one a line.
  kViolations,
};

inline constexpr std::int32_t kSaysLine = 1;

struct Header {
  Op op = Op::kHello;
  std::uint32_t id = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::uint32_t payloadBytes = 0;
};

inline constexpr std::size_t kHeaderBytes = 24;
// More than any transfer a program makes; a larger header is not ours.
inline constexpr std::uint32_t kMaxPayload = 16u << 20;

std::array<std::uint8_t, kHeaderBytes> EncodeHeader(const Header& header);
// Empty for a header this protocol never sends.
std::optional<Header> DecodeHeader(std::span<const std::uint8_t> bytes);
// A whole message: header and payload.
std::vector<std::uint8_t> Encode(Header header, std::span<const std::uint8_t> payload = {});

// The folder's identity, as the hello's answer carries it.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};
std::vector<std::uint8_t> EncodeIdentity(const FolderIdentity& identity);
std::optional<FolderIdentity> DecodeIdentity(std::span<const std::uint8_t> bytes);

// The name under which a descriptor's folder is reached whatever its path's
// length: /proc/self/fd/N/usb.sock.
std::string SocketNameThrough(int folderFd);

}  // namespace vboard::usbchannel
