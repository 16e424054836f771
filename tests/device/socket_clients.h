// Clients of the device's socket for the tests of its time limits: one that
// speaks the protocol by hand (or not at all), a probe that proves the
// server still serves a client, and another program's command.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "ftdi/remote/remote_protocol.h"
#include "tests/support/recorded_notes.h"

namespace device_test {

class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::vector<std::uint8_t>& bytes) {
    return ftdi::remote::SendAll(fd_, bytes.data(), bytes.size());
  }
  static std::vector<std::uint8_t> Request(ftdi::remote::Op op, std::uint32_t arg1,
                                           std::uint32_t arg2, std::uint32_t payloadBytes) {
    const auto header = ftdi::remote::EncodeRequestHeader({op, arg1, arg2, payloadBytes});
    return {header.begin(), header.end()};
  }
  // The status of the next answer, its payload read and dropped; nullopt
  // when the device hangs up or none comes within a minute.
  std::optional<std::int32_t> answer() {
    ftdi::remote::SetSocketTimeouts(fd_, 60'000);
    std::array<std::uint8_t, ftdi::remote::kResponseHeaderBytes> raw{};
    if (!ftdi::remote::ReceiveAll(fd_, raw.data(), raw.size())) return std::nullopt;
    auto header = ftdi::remote::DecodeResponseHeader(raw);
    if (!header) return std::nullopt;
    std::vector<std::uint8_t> payload(header->payloadBytes);
    if (!payload.empty() && !ftdi::remote::ReceiveAll(fd_, payload.data(), payload.size()))
      return std::nullopt;
    return header->status;
  }
  // True when the device hangs up within `limit` (what it still sent is read
  // and dropped).
  bool hungUpWithin(std::chrono::milliseconds limit) {
    ftdi::remote::SetSocketTimeouts(fd_, static_cast<int>(limit.count()));
    std::uint8_t sink[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;  // the time-out: still connected
    }
  }

 private:
  int fd_ = -1;
};

// True when another program that connects now and opens the chip is told
// the device is in use, as it is while a client is served; nullopt when no
// answer came at all.
inline std::optional<bool> ToldInUse(const std::filesystem::path& socket) {
  RawClient probe(socket);
  if (!probe.connected() || !probe.send(RawClient::Request(ftdi::remote::Op::kOpen, 0, 0, 0))) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> status = probe.answer();
  if (!status) return std::nullopt;
  return *status == ftdi::FT_DEVICE_NOT_OPENED;
}

// The server takes one new connection per turn of its loop, hears its
// request in a later turn, and looks at its clock at the start of each turn.
// A probe is answered in a turn that began after this call: so when both are
// told the device is in use, the turn the server was in at this call is
// over (with whatever it read the clock for), and it has looked at its
// clock since and kept its client.
inline bool StillServedAfterALookAtTheClock(const std::filesystem::path& socket) {
  return ToldInUse(socket) == true && ToldInUse(socket) == true;
}

// Another program's command on the board: the link's first steps.
inline bool AnotherProgramsCommandRuns(const std::filesystem::path& socket = {}) {
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes, socket);
  ftdi::FtHandle handle = nullptr;
  return driver.open(0, &handle) == ftdi::FT_OK &&
         driver.setBitMode(handle, 0xC8, ftdi::kBitModeSyncBang) == ftdi::FT_OK &&
         driver.setBitMode(handle, 0x00, ftdi::kBitModeReset) == ftdi::FT_OK &&
         driver.close(handle) == ftdi::FT_OK;
}

}  // namespace device_test
