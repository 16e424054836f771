// The far end of a COM port for tests: the master side of a pseudo-terminal,
// with SERVA_COMn of this process pointing at its slave side.
#ifndef TESTS_SERIALLINE_PTY_PEER_H
#define TESTS_SERIALLINE_PTY_PEER_H

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace serva::testing {

class PtyPeer {
 public:
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      const char* name = ptsname(master_);
      if (name != nullptr) slavePath_ = name;
    }
  }
  ~PtyPeer() { HangUp(); }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool Ready() const { return master_ >= 0 && !slavePath_.empty(); }
  const std::string& SlavePath() const { return slavePath_; }

  // Makes COMn of this process mean this pseudo-terminal.
  void MapAs(int comNumber) const {
    setenv(("SERVA_COM" + std::to_string(comNumber)).c_str(), slavePath_.c_str(), 1);
  }

  void Send(const std::vector<std::uint8_t>& bytes) const {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    (void)written;
  }

  // The next byte the port sent, or nullopt when none came within waitMs.
  std::optional<std::uint8_t> Receive(int waitMs = 1000) const {
    pollfd entry{master_, POLLIN, 0};
    if (poll(&entry, 1, waitMs) != 1) return std::nullopt;
    std::uint8_t byte = 0;
    if (read(master_, &byte, 1) != 1) return std::nullopt;
    return byte;
  }

  std::vector<std::uint8_t> ReceiveAll(int waitMs = 200) const {
    std::vector<std::uint8_t> bytes;
    while (std::optional<std::uint8_t> byte = Receive(waitMs)) bytes.push_back(*byte);
    return bytes;
  }

  // The line settings of the slave side, as the port left them.
  std::optional<termios> LineSettings() const {
    termios line{};
    if (tcgetattr(master_, &line) != 0) return std::nullopt;
    return line;
  }

  // The slave side raw, with VMIN 0: a read returns at once, empty or not.
  bool SetSlaveRawWithoutMinimum() const {
    termios line{};
    if (tcgetattr(master_, &line) != 0) return false;
    cfmakeraw(&line);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return tcsetattr(master_, TCSANOW, &line) == 0;
  }

  // Closing the master hangs the slave up, as unplugging an adapter does.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace serva::testing

#endif
