// What a driver learns beside a call's status: a line only it is told, such
// as the virtual board's reason why a change was not stored, which comes
// with the answer to the call that made it. The driver hands the line to the
// notes the program's start gave it at construction and never writes to
// stderr itself: the command line prints the line among its own, the window
// puts it on stderr, a test records it.
//
// Why an open failed stays a question the caller asks (lastOpenFailure):
// its line follows the box, which the caller shows.
#pragma once

#include <string>

namespace ftdi {

class DriverNotes {
 public:
  virtual ~DriverNotes() = default;
  // One whole line in the user's words, without its line end.
  virtual void note(const std::string& line) = 0;
};

}  // namespace ftdi
