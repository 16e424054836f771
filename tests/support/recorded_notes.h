// A driver's notes kept for the test to look at, in the order they came.
#pragma once

#include <string>
#include <vector>

#include "ftdi/driver_notes.h"

namespace test_support {

class RecordedNotes final : public ftdi::DriverNotes {
 public:
  void note(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;
};

}  // namespace test_support
