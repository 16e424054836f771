#include "shell/cli/port_choice.h"

#include <sys/stat.h>

#include "ftdi/board_serial_port.h"
#include "ftdi/open_hint.h"
#include "ftdi/stderr_notes.h"
#include "serialline/com_port_table.h"
#include "serialline/port_diagnosis.h"
#include "shell/common/com_items.h"
#include "shell/common/settings_file.h"

namespace cli {
namespace {

bool SameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         S_ISCHR(first.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

PortChoice ChoosePort(int named, const PortLookup& lookup) {
  if (named > 0) return {named, std::nullopt, PortChoice::From::kNamed};
  if (const auto board = lookup.boardPort()) {
    // A COM port of the menu's that already is the board keeps its number,
    // as the user mapped it; else the first number that means no device.
    for (int n = 1; n <= shell::kComItems; ++n) {
      const auto path = lookup.comPath(n);
      if (path && lookup.sameDevice(*path, *board)) {
        return {n, std::nullopt, PortChoice::From::kBoard};
      }
    }
    for (int n = 1; n <= serva::kHighestComNumber; ++n) {
      if (!lookup.comPath(n)) return {n, *board, PortChoice::From::kBoard};
    }
    return {1, *board, PortChoice::From::kBoard};
  }
  const std::int32_t settings = lookup.settingsPort();
  if (settings >= 1 && settings <= shell::kComItems) {
    return {settings, std::nullopt, PortChoice::From::kSettings};
  }
  return {1, std::nullopt, PortChoice::From::kFirstPort};
}

PortLookup SystemPortLookup(const ftdi::DriverChoice& driver) {
  PortLookup lookup;
  lookup.boardPort = [driver] {
    // Looked up before the port's session, with no bar to interrupt.
    ftdi::StderrNotes notes;
    return ftdi::BoardSerialPort(driver, notes);
  };
  lookup.settingsPort = [] { return shell::ReadSettingsFile(shell::kSettingsFileName).portNumber; };
  lookup.comPath = [](int n) { return serva::ComPortPath(n); };
  lookup.sameDevice = SameDevice;
  return lookup;
}

void ApplyPortChoice(const PortChoice& choice, serva::MappedComPort& port) {
  if (choice.mapTo) port.map(serva::ComMapping{choice.comNumber, *choice.mapTo});
}

PreparedPort PreparePort(int named, const ftdi::DriverChoice& driver, serva::MappedComPort& port) {
  const PortLookup lookup = SystemPortLookup(driver);
  const PortChoice choice = ChoosePort(named, lookup);
  ApplyPortChoice(choice, port);
  PreparedPort prepared{choice.comNumber, {}, {}, {}};
  // Asked for the virtual board and none answered: the port taken instead
  // is most likely not the one the user meant, so say which it is.
  if (driver.driver == "virtual" &&
      (choice.from == PortChoice::From::kSettings || choice.from == PortChoice::From::kFirstPort)) {
    prepared.note = std::string("kein virtuelles Board gefunden, daher COM") +
                    std::to_string(choice.comNumber) +
                    (choice.from == PortChoice::From::kSettings ? " aus TORVIK.ini" : "");
    prepared.hint = ftdi::OpenHintLine({ftdi::OpenProblem::kNoVirtualBoard, {}});
  }
  if (choice.mapTo) {
    prepared.remap = [lookup, number = choice.comNumber, &port] {
      if (const auto board = lookup.boardPort()) {
        ApplyPortChoice({number, *board, PortChoice::From::kBoard}, port);
      }
    };
  }
  return prepared;
}

}  // namespace cli
