#include "base/stop_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace base {
namespace {

// The first stop signal's number. Atomic, since a command may ask from
// several threads (one per board) and the signals may reach any of them.
std::atomic<int> requested{0};

// The handler's word to an event loop: one byte when the first signal came.
int wakeRead = -1;
int wakeWrite = -1;

// The registered temporary files, for the handler: fixed buffers, since the
// handler may neither allocate nor take a lock. A slot is claimed by one
// thread (kWriting) before its path is written, and the handler reads only
// the paths of armed slots; the atomics are lock-free, so safe in it.
enum SlotState : int { kFree, kWriting, kArmed };
struct RemovalSlot {
  char path[PATH_MAX + 1];
  std::atomic<int> state{kFree};
};
RemovalSlot removeOnSecond[kRemovalSlots];
static_assert(std::atomic<int>::is_always_lock_free);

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
  int none = 0;
  if (requested.compare_exchange_strong(none, signal)) {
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
  for (RemovalSlot& slot : removeOnSecond) {
    if (slot.state.load() == kArmed) ::unlink(slot.path);
  }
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
  return requested.load() != 0;
}

int StopExitStatus() {
  const int first = requested.load();
  return first != 0 ? 128 + first : 0;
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

int RemoveOnSecondSignal(const std::string& path) {
  if (path.size() > PATH_MAX) return -1;
  for (int k = 0; k < kRemovalSlots; ++k) {
    RemovalSlot& slot = removeOnSecond[k];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kWriting)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kArmed);
    return k;
  }
  return -1;
}

void ForgetOnSecondSignal(int slot) {
  if (slot >= 0 && slot < kRemovalSlots) removeOnSecond[slot].state.store(kFree);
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
