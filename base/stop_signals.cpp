#include "base/stop_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace base {
namespace {

volatile std::sig_atomic_t requested = 0;  // the first stop signal's number

// The handler's word to an event loop: one byte when the first signal came.
int wakeRead = -1;
int wakeWrite = -1;

// The registered temporary file, for the handler: a fixed buffer, since the
// handler may neither allocate nor take a lock.
char removeOnSecond[PATH_MAX + 1];
volatile std::sig_atomic_t removeArmed = 0;

int terminalFd = -1;
termios terminalSettings{};
volatile std::sig_atomic_t terminalArmed = 0;

// Signals whose default is to end the process, besides the stop signals.
constexpr int kFatalSignals[] = {SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1,
                                 SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

void PutTerminalBack() {
  if (terminalArmed != 0) ::tcsetattr(terminalFd, TCSANOW, &terminalSettings);
}

// Ends the process as `signal` does by default.
void DieOf(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

void OnStopSignal(int signal) {
  const int saved = errno;
  PutTerminalBack();
  if (requested == 0) {
    requested = signal;
    if (wakeWrite >= 0) {
      const char byte = 1;
      static_cast<void>(::write(wakeWrite, &byte, 1));
    }
    errno = saved;
    return;
  }
  if (signal == SIGHUP) {
    errno = saved;
    return;
  }
  // Asked twice: no more waiting for the program to wind down.
  if (removeArmed != 0) ::unlink(removeOnSecond);
  DieOf(signal);
  errno = saved;
}

void OnFatalSignal(int signal) {
  PutTerminalBack();
  DieOf(signal);
}

}  // namespace

void CatchStopSignals() {
  if (wakeRead < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time, so that a second signal finds the first noted.
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

void IgnoreBrokenPipes() {
  ::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() {
  return requested != 0;
}

int StopExitStatus() {
  return requested != 0 ? 128 + requested : 0;
}

int StopWakeDescriptor() {
  return wakeRead;
}

StopSignalsDeferred::StopSignalsDeferred() {
  sigset_t stop;
  sigemptyset(&stop);
  for (int signal : kStopSignals) sigaddset(&stop, signal);
  ::pthread_sigmask(SIG_BLOCK, &stop, &saved_);
}

StopSignalsDeferred::~StopSignalsDeferred() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void RemoveOnSecondSignal(const std::string& path) {
  removeArmed = 0;
  if (path.size() > PATH_MAX) return;
  std::memcpy(removeOnSecond, path.c_str(), path.size() + 1);
  removeArmed = 1;
}

void ForgetOnSecondSignal() {
  removeArmed = 0;
}

void RestoreTerminalOnSignal(int fd, const termios& settings) {
  terminalArmed = 0;
  terminalFd = fd;
  terminalSettings = settings;
  terminalArmed = 1;
}

void ForgetTerminalOnSignal() {
  terminalArmed = 0;
}

void CatchFatalSignals() {
  auto install = [](int signal) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0) return;
    // A signal that is ignored stays so (SIGPIPE), and one with a handler
    // keeps it (a sanitizer's SIGSEGV).
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  };
  for (int signal : kFatalSignals) install(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install(signal);
}

}  // namespace base
