// One programming command at a time. The commands dispatch waiting events
// while they run, so a second click, a tab change, a COM item or a close
// request can arrive inside a running command; none of them may touch the
// port, the FTDI chip or the window until the command has ended.
#pragma once

namespace shell {

class CommandGuard {
 public:
  // False when a command already runs: the new one is refused.
  bool begin() {
    if (running_) return false;
    running_ = true;
    return true;
  }
  // Ends the command; true when a close was asked for meanwhile.
  bool end() {
    running_ = false;
    const bool close = closeHeld_;
    closeHeld_ = false;
    return close;
  }
  bool running() const { return running_; }
  // A close request while a command runs is held until end().
  bool holdClose() {
    if (!running_) return false;
    closeHeld_ = true;
    return true;
  }

 private:
  bool running_ = false;
  bool closeHeld_ = false;
};

}  // namespace shell
