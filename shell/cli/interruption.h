// Stopping a board command from outside: Ctrl+C (SIGINT), SIGTERM, a closed
// terminal (SIGHUP) or Ctrl+\ (SIGQUIT). Killing the tool between two
// transfers would leave the target held in reset and, on a real chip, the
// kernel's serial driver detached until the board is plugged in again. So the
// first of these signals only asks the command to stop: the next chip call
// fails, the unit ends the command there as after a pulled cable, and the
// steps that let the target go still run; the tool then ends with 128 + the
// signal's number. A second SIGINT, SIGTERM or SIGQUIT ends the tool at once
// (a temporary file it registered is removed first); a second SIGHUP does
// not, since a closing terminal sends it more than once and nobody asked.
//
// A command of the tool gets all of this by running inside RunCommandLine,
// which calls CatchInterruptions and hands the command an
// InterruptibleDriver; a command that waits on anything but chip calls (a
// serial line, a timer) asks InterruptionRequested() at each wait instead.
#pragma once

#include <csignal>
#include <string>

#include "ftdi/stoppable_driver.h"

namespace cli {

// Installs the handlers for the four stop signals in this process.
void CatchInterruptions();
// A write to a pipe whose reader has gone fails with EPIPE instead of
// killing the tool in the middle of a command (`torvik flash x.hex | head`).
void IgnoreBrokenPipes();
bool InterruptionRequested();
// 128 + the number of the first stop signal (130, 143, 129, 131); 0 when
// none came.
int InterruptedExitStatus();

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

// The one temporary file a second signal removes before it ends the tool;
// a new one replaces the old. Call both with the stop signals deferred.
void RemoveOnSecondSignal(const std::string& path);
void ForgetOnSecondSignal();

// The chosen driver, with a requested interruption turned into the failure
// of one chip call (FT_OTHER_ERROR); every other call is passed on.
class InterruptibleDriver final : public ftdi::StoppableDriver {
 public:
  explicit InterruptibleDriver(ftdi::FtdiDriver& driver)
      : StoppableDriver(driver, InterruptionRequested) {}
};

}  // namespace cli
