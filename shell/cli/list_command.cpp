/*
 * Turns a finished chip listing into console lines and an exit status, without searching the bus
 * itself.
 */
#include "shell/cli/list_command.h"

#include "shell/cli/console_command_ui.h"

namespace cli {

int ListCommand(const ftdi::ChipListing& listing, Console& console) {
  if (!listing.reached) {
    console.line(ErrorLine(listing.problem));
    return 1;
  }
  if (!listing.note.empty()) console.line(listing.note);
  if (listing.chips.empty()) {
    console.line("kein FT232R gefunden");
    return 0;
  }
  for (const ftdi::AttachedChip& chip : listing.chips) {
    std::string text = chip.serial.empty() ? "(keine Seriennummer)" : chip.serial;
    std::string name = chip.manufacturer;
    // The space goes in only between two names, so a description without a manufacturer gets no
    // stray blank.
    if (!chip.description.empty()) name += (name.empty() ? "" : " ") + chip.description;
    if (!name.empty()) text += "  " + name;
    console.line(text);
  }
  return 0;
}

}  // namespace cli
