// The command line's driver notes: each line through the console, so that it
// ends a progress bar first and a line that cannot be written fails the
// command like any other.
#pragma once

#include <string>

#include "ftdi/driver_notes.h"
#include "shell/cli/console.h"

namespace cli {

class ConsoleNotes final : public ftdi::DriverNotes {
 public:
  explicit ConsoleNotes(Console& console) : console_(console) {}
  void note(const std::string& line) override { console_.line(line); }

 private:
  Console& console_;
};

}  // namespace cli
