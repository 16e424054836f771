// The far end of a pseudo-terminal that the panel opens as its COM port:
// what the panel sent can be read here, and a hang-up seen.
#ifndef TESTS_IOPANEL_PTY_PEER_H
#define TESTS_IOPANEL_PTY_PEER_H

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyPeer {
 public:
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    slave_path_ = name;
    termios settings{};
    if (tcgetattr(master_, &settings) == 0) {
      cfmakeraw(&settings);
      tcsetattr(master_, TCSANOW, &settings);
    }
  }
  ~PtyPeer() {
    if (master_ >= 0) close(master_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ok() const { return !slave_path_.empty(); }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Up to `count` bytes, waiting at most `wait_ms` for all of them.
  std::vector<int> Read(std::size_t count, int wait_ms = 1000) {
    std::vector<int> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (bytes.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd watch{master_, POLLIN, 0};
      if (poll(&watch, 1, static_cast<int>(left)) <= 0 || (watch.revents & POLLIN) == 0) break;
      std::uint8_t byte = 0;
      if (read(master_, &byte, 1) != 1) break;
      bytes.push_back(byte);
    }
    return bytes;
  }

  // True once nobody holds the slave end open any more.
  bool HungUp(int wait_ms = 1000) {
    pollfd watch{master_, POLLIN, 0};
    return poll(&watch, 1, wait_ms) > 0 && (watch.revents & POLLHUP) != 0;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

#endif
