// The window's driver notes: each line on stderr, where the window's other
// lines (the hint after a failed open) go too.
#pragma once

#include "ftdi/driver_notes.h"

namespace ftdi {

class StderrNotes final : public DriverNotes {
 public:
  void note(const std::string& line) override;
};

}  // namespace ftdi
