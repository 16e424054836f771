// Which boards `--all` serves: every FT232R the driver lists, or the ones
// --device names, each with the name its line and the closing table show
// and the choice its own driver is made from.
#pragma once

#include <string>
#include <vector>

#include "ftdi/attached_chip.h"
#include "ftdi/driver_choice.h"

namespace cli {

struct BoardTarget {
  // The serial number; a second chip with the same one "A50285BI (2)"; a
  // chip without one "FT232R 3" (its place in the listing); the virtual
  // board "virtuelles Board". Shown through base::ShownName.
  std::string name;
  // What stands for the board in a file name (read: FILE-<tag>.hex): the
  // serial number with every character but letters, digits, '-' and '_'
  // as '_', unique among the boards.
  std::string fileTag;
  ftdi::DriverChoice choice;  // the driver, and the serial number it opens by
  int index = 0;              // which of the chips `choice` reaches (0: the first)
};

// `listing`: what ftdi::ListFtdiChips found for `choice`; `named`: the
// serial numbers --device gave, empty for every chip listed. A named chip
// that is not listed is still a board: its open fails and says so. The
// virtual driver serves its one board, whatever the listing says.
std::vector<BoardTarget> BoardTargetsOf(const ftdi::ChipListing& listing,
                                        const ftdi::DriverChoice& choice,
                                        const std::vector<std::string>& named);

// read --all's file for one board: "klasse.hex" and "klasse" give
// "klasse-<tag>.hex". A name that is no file name ("", "x/") stays as it
// is, for the command to refuse.
std::string BoardFileName(const std::string& file, const std::string& tag);

}  // namespace cli
