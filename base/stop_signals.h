// The stop signals of the board tool, its window and its commands alike:
// Ctrl+C (SIGINT), SIGTERM, a closed terminal or a session that ends
// (SIGHUP), and Ctrl+\ (SIGQUIT). Killed between two chip calls, the tool
// would leave the target held in reset and, on a real chip, the kernel's
// serial driver detached; so the first of them only notes that a stop was
// asked for, and the program winds down at its next look (a failing chip
// call, its loop's next turn). A second SIGINT, SIGTERM or SIGQUIT ends the
// program at once, as the signal would, after the last words below; a second
// SIGHUP does not, since a closing terminal sends it more than once and
// nobody asked.
//
// The handler only touches what a signal handler may: a flag, a pipe, an
// unlink and tcsetattr. What a program does once it has seen the flag is its
// own (the window closes, a command fails its next chip call).
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace base {

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Installs the one handler on the four stop signals; again is harmless.
// Interrupted calls go on (SA_RESTART): a socket or USB call carries on and
// the next one is refused, and a wait that must end at a stop polls.
void CatchStopSignals();
// A write to a pipe whose reader has gone fails with EPIPE instead of
// killing the program in the middle of a command (`torvik flash x.hex |
// head`).
void IgnoreBrokenPipes();

bool StopRequested();
// 128 + the number of the first stop signal (130, 143, 129, 131); 0 when
// none came.
int StopExitStatus();
// Readable from the first stop signal on (a pipe's reading end, non-blocking
// and close-on-exec), for an event loop; -1 when no pipe could be made.
int StopWakeDescriptor();

// While one lives, the stop signals wait (they are delivered when it ends):
// for creating a file and registering it below in one step.
class StopSignalsDeferred {
 public:
  StopSignalsDeferred();
  ~StopSignalsDeferred();
  StopSignalsDeferred(const StopSignalsDeferred&) = delete;
  StopSignalsDeferred& operator=(const StopSignalsDeferred&) = delete;

 private:
  sigset_t saved_;
};

// The temporary files a second signal removes before it ends the program:
// one per command, and one per board of a command that serves several at
// once, from any thread. Returns the file's slot for the forgetting, or -1
// when the path is too long or all kRemovalSlots are taken (the file then
// stays behind at a second signal). Call both with the stop signals
// deferred.
inline constexpr int kRemovalSlots = 64;
int RemoveOnSecondSignal(const std::string& path);
void ForgetOnSecondSignal(int slot);

// A terminal whose settings the handler puts back at every stop signal, the
// first included, and at every other signal that ends the program
// (CatchFatalSignals): a program that made the user's terminal raw never
// leaves it so, however it ends. Forget it once the settings are back.
void RestoreTerminalOnSignal(int fd, const termios& settings);
void ForgetTerminalOnSignal();

// Every signal besides the stop signals whose default is to end the program
// (SIGUSR1, SIGALRM, SIGPIPE unless ignored, SIGSEGV, the real-time
// signals, ...) and which has no handler of its own yet: the terminal above
// is put back, then the program ends as that signal ends it.
void CatchFatalSignals();

}  // namespace base
