// How the programming sequences let time pass between two steps. The program
// hands in the real clock (shell's ServaWaits); tests hand in a stepped one
// that records each wait and returns at once.
#pragma once

namespace isp {

class Waits {
 public:
  virtual ~Waits() = default;
  // Holds the thread for `ms` without giving the processor up: the chip's
  // own waits (a fuse or a page being written, RESET settling), exact to
  // microseconds. The window gets no events meanwhile.
  virtual void busyWait(double ms) = 0;
  // Gives the processor up for about `ms`: the upload's pauses between
  // pages, where exactness does not matter and the board's other programs
  // (the virtual board's device, the terminal) get the time.
  virtual void sleep(int ms) = 0;
};

}  // namespace isp
