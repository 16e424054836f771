// The user's terminal while `torvik terminal` runs: every key straight to
// the program (no line editing, no echo, Ctrl+C and Ctrl+Z as codes, not
// signals), and the settings the user had back on every way out: the leave
// key, an error, the end of input, a stop signal from outside (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, the command line's own: see
// base/stop_signals.h), and every other signal that ends the program
// (SIGUSR1, SIGALRM, a crash, ...). The programs' one signal handler puts
// the settings back before anything else, so that even a second stop
// signal, which ends the tool at once, leaves the terminal as the user had
// it. A stop (SIGTSTP) gives the shell its settings for the time the tool is
// stopped.
#pragma once

#include <termios.h>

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

  // The user's settings back; the destructor does it too.
  void restore();

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace cli
