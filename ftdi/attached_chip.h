// An FTDI chip on the USB bus as a listing shows it: its USB strings.
#pragma once

#include <string>
#include <vector>

namespace ftdi {

struct AttachedChip {
  std::string manufacturer;
  std::string description;
  std::string serial;  // what TORVIK_FTDI_DEVICE names it by; empty when it has none
};

struct ChipListing {
  bool reached = false;  // false: the bus could not be searched, `problem` says why
  std::string problem;
  std::vector<AttachedChip> chips;
  std::string note;  // a line to show before the chips, or empty
};

}  // namespace ftdi
