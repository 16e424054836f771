/*
 * Number 0 stands for no watch: an empty path sets it, and so does lost() after reporting, until
 * the next watch().
 */
#include "shell/common/port_watch.h"

namespace shell {

void PortWatch::watch(int comNumber, std::string path) {
  comNumber_ = path.empty() ? 0 : comNumber;
  path_ = std::move(path);
}

std::optional<int> PortWatch::lost() {
  if (comNumber_ == 0 || present_(path_)) return std::nullopt;
  const int gone = comNumber_;
  comNumber_ = 0;
  return gone;
}

}  // namespace shell
