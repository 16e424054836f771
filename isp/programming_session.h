// One programming-mode session of a command, from entering to letting the
// target go. Construction enters programming mode and completes Programming
// Enable (its fourth byte, then the 10 ms the chip needs before the next
// instruction); destruction always leaves it (LeaveProgramming), whether or
// not the target answered. It lives inside the command's CommandScope.
#pragma once

#include "isp/programmer.h"
#include "isp/upload_pacing.h"

namespace isp {

class ProgrammingSession {
 public:
  explicit ProgrammingSession(Programmer& programmer, Pacing pacing = Pacing::kWindow);
  ~ProgrammingSession();
  ProgrammingSession(const ProgrammingSession&) = delete;
  ProgrammingSession& operator=(const ProgrammingSession&) = delete;

  // True when the target echoed Programming Enable and no chip call has
  // failed: the instructions after it may go out.
  bool entered() const { return entered_; }

 private:
  Programmer& programmer_;
  Pacing pacing_;
  bool entered_ = false;
};

}  // namespace isp
