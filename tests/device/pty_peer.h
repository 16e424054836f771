// The terminal's end of the board's serial port, for tests: opens the pty
// slave raw at a chosen rate and collects what arrives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace device_test {

class PtyPeer {
 public:
  PtyPeer(const std::string& path, std::uint32_t baud);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  void send(const std::string& bytes);
  // Reads until `wanted` has appeared in what arrived, or the deadline.
  // Returns everything that arrived.
  std::string readUntil(const std::string& wanted, std::chrono::milliseconds deadline);
  // Reads until `count` bytes have arrived, or the deadline.
  std::string readCount(std::size_t count, std::chrono::milliseconds deadline);
  // Reads whatever arrives during `period`.
  std::string readFor(std::chrono::milliseconds period);
  void discardInput();

 private:
  std::string readWhile(const std::function<bool(const std::string&)>& more,
                        std::chrono::milliseconds deadline);
  int fd_ = -1;
};

}  // namespace device_test
