// Notices that the Terminal tab's port has gone away: an unplugged adapter
// leaves SERVA holding a dead device that reports nothing, so the window
// looks at the device node of the port it opened.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace shell {

class PortWatch {
 public:
  using Presence = std::function<bool(const std::string& path)>;
  explicit PortWatch(Presence present) : present_(std::move(present)) {}

  // The port now open, and the device it was opened on.
  void watch(int comNumber, std::string path);
  void stop() { comNumber_ = 0; }

  // The COM number of the watched port once its device has gone; the watch
  // then stops, so that a loss is told once.
  std::optional<int> lost();
  const std::string& path() const { return path_; }

 private:
  Presence present_;
  int comNumber_ = 0;
  std::string path_;
};

}  // namespace shell
