#include "shell/cli/interruption.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t requested = 0;  // the first stop signal's number

// The registered temporary file, for the handler: a fixed buffer, since the
// handler may neither allocate nor take a lock.
char removeOnSecond[PATH_MAX + 1];
volatile std::sig_atomic_t removeArmed = 0;

void OnSignal(int signal) {
  if (requested == 0) {
    requested = signal;
    return;
  }
  if (signal == SIGHUP) return;
  // Asked twice: no more waiting for the command to wind down.
  const int saved = errno;
  if (removeArmed != 0) ::unlink(removeOnSecond);
  errno = saved;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time, so that a second signal finds the first noted.
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;  // the socket and USB calls carry on; the next one fails
  for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

void IgnoreBrokenPipes() {
  ::signal(SIGPIPE, SIG_IGN);
}

bool InterruptionRequested() {
  return requested != 0;
}

int InterruptedExitStatus() {
  return requested != 0 ? 128 + requested : 0;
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

}  // namespace cli
