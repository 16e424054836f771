#include "shell/cli/raw_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "base/stop_signals.h"

namespace cli {
namespace {

// What the job-control handlers need: set before they are installed.
int keyboardFd = -1;
termios userSettings{};
termios rawSettings{};
volatile std::sig_atomic_t raw = 0;

void OnStop(int) {
  // The shell takes the terminal back while the tool is stopped.
  if (raw != 0) ::tcsetattr(keyboardFd, TCSANOW, &userSettings);
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
}

void OnContinue(int) {
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  if (raw != 0) ::tcsetattr(keyboardFd, TCSANOW, &rawSettings);
}

}  // namespace

RawKeyboard::RawKeyboard(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &userSettings) != 0) return;
  keyboardFd = fd;
  rawSettings = userSettings;
  // Input as it is typed: no line editing, no echo (the board echoes, as in
  // the tab), no signals from Ctrl+C, Ctrl+Z or Ctrl+\, no Ctrl+S/Ctrl+Q
  // flow control, no CR to LF. Output keeps the user's settings, so that
  // the tool's own lines end as everywhere else on that terminal.
  rawSettings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                                ICRNL | IXON | IXOFF);
  rawSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  rawSettings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  rawSettings.c_cflag |= CS8;
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 0;

  // Registered before the settings change, so that no signal finds the
  // terminal raw and nothing to put back.
  base::RestoreTerminalOnSignal(fd, userSettings);
  base::CatchFatalSignals();
  struct sigaction cont {};
  cont.sa_handler = OnContinue;
  sigemptyset(&cont.sa_mask);
  ::sigaction(SIGCONT, &cont, nullptr);
  OnContinue(0);  // installs the stop handler

  raw = 1;
  if (::tcsetattr(fd, TCSANOW, &rawSettings) != 0) {
    raw = 0;
    base::ForgetTerminalOnSignal();
    return;
  }
  ok_ = true;
}

RawKeyboard::~RawKeyboard() {
  restore();
}

void RawKeyboard::restore() {
  if (raw == 0) return;
  raw = 0;
  ::tcsetattr(fd_, TCSANOW, &userSettings);
  base::ForgetTerminalOnSignal();
}

}  // namespace cli
