// The user's terminal while `torvik terminal` runs: every key straight to
// the program (no line editing, no echo, Ctrl+C and Ctrl+Z as codes, not
// signals), and the settings the user had back on every way out: the leave
// key, an error, the end of input, and SIGINT, SIGTERM, SIGHUP or SIGQUIT
// from outside. A stop (SIGTSTP) gives the shell its settings for the time
// the tool is stopped.
#pragma once

#include <termios.h>

#include <csignal>

namespace cli {

class RawKeyboard {
 public:
  // Takes over the terminal on `fd` (standard input).
  explicit RawKeyboard(int fd);
  ~RawKeyboard();
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

  // False when the settings could not be read or set; nothing was changed.
  bool ok() const { return ok_; }
  // The signal that asked the tool to end (SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT), 0 while none did.
  static int endingSignal();

  // The user's settings back; the destructor does it too.
  void restore();

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace cli
