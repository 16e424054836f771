// Stopping a board command from outside: Ctrl+C (SIGINT), SIGTERM, a closed
// terminal (SIGHUP) or Ctrl+\ (SIGQUIT), through the programs' one
// stop-signal handler (base/stop_signals.h). The first of these signals only
// asks the command to stop: the next chip call fails, the unit ends the
// command there as after a pulled cable, and the steps that let the target
// go still run; the tool then ends with 128 + the signal's number. A second
// SIGINT, SIGTERM or SIGQUIT ends the tool at once (a temporary file it
// registered is removed first); a second SIGHUP does not.
//
// A command of the tool gets all of this by running inside RunCommandLine,
// which calls CatchInterruptions and hands the command an
// InterruptibleDriver; a command that waits on anything but chip calls (a
// serial line, a timer, its output) asks InterruptionRequested() at each
// wait instead.
#pragma once

#include "base/stop_signals.h"
#include "ftdi/stoppable_driver.h"

namespace cli {

inline void CatchInterruptions() {
  base::CatchStopSignals();
}
inline void IgnoreBrokenPipes() {
  base::IgnoreBrokenPipes();
}
inline bool InterruptionRequested() {
  return base::StopRequested();
}
// 128 + the number of the first stop signal (130, 143, 129, 131); 0 when
// none came.
inline int InterruptedExitStatus() {
  return base::StopExitStatus();
}

using base::ForgetOnSecondSignal;
using base::RemoveOnSecondSignal;
using base::StopSignalsDeferred;

// The chosen driver, with a requested interruption turned into the failure
// of one chip call (FT_OTHER_ERROR); every other call is passed on.
class InterruptibleDriver final : public ftdi::StoppableDriver {
 public:
  explicit InterruptibleDriver(ftdi::FtdiDriver& driver)
      : StoppableDriver(driver, base::StopRequested) {}
};

}  // namespace cli
