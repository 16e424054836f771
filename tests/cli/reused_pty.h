// A pseudo-terminal of another program's at the path the board's port had:
// Linux hands a new pseudo-terminal the lowest free number, so once a port's
// last holder has let go of /dev/pts/N, the next one opened anywhere gets N
// again, with the same device number, inode and owner. This opens ones until
// it gets that number, keeping the lower ones open meanwhile so that they
// are not handed out again; those come free with it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_peer.h"

namespace cli_test {

class ReusedPty {
 public:
  explicit ReusedPty(const std::string& path) {
    test_support::PtyPeer::Options options;
    options.watchOpens = true;  // every open of the new slave counted
    // The old number comes free when its last holder closes it, which may
    // be a moment after the tool said it lost the port.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const int wanted = Number(path);
    while (std::chrono::steady_clock::now() < end) {
      auto pty = std::make_unique<test_support::PtyPeer>(0, options);
      if (!pty->ok()) return;
      const int number = Number(pty->slavePath());
      if (number == wanted) {
        found_ = pty.get();
        lower_.push_back(std::move(pty));
        return;
      }
      // Higher: the number is not free yet, or another process has it.
      if (number < wanted) lower_.push_back(std::move(pty));
      std::this_thread::yield();
    }
  }

  // The pseudo-terminal at the path; nullptr when another process got it.
  test_support::PtyPeer* peer() const { return found_; }

 private:
  static int Number(const std::string& path) {
    const std::string prefix = "/dev/pts/";
    if (path.rfind(prefix, 0) != 0) return -1;
    return std::stoi(path.substr(prefix.size()));
  }

  std::vector<std::unique_ptr<test_support::PtyPeer>> lower_;
  test_support::PtyPeer* found_ = nullptr;
};

}  // namespace cli_test
