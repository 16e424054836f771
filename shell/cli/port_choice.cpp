#include "shell/cli/port_choice.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ftdi/board_serial_port.h"
#include "serialline/com_port_table.h"
#include "serialline/port_diagnosis.h"
#include "shell/port_menu.h"
#include "shell/settings_file.h"

namespace cli {
namespace {

// The device process may be serving another program's transfer just then;
// it is free again within a moment.
std::optional<std::string> AskBoardPort() {
  const char* driver = ::getenv("TORVIK_FTDI");
  const bool virtualBoard = driver != nullptr && std::string(driver) == "virtual";
  for (int attempt = 0;; ++attempt) {
    auto path = ftdi::BoardSerialPort(driver, ::getenv("TORVIK_FTDI_DEVICE"));
    if (path || !virtualBoard || attempt == 10) return path;
    ::usleep(200 * 1000);
  }
}

bool SameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         S_ISCHR(first.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

PortChoice ChoosePort(int named, const PortLookup& lookup) {
  if (named > 0) return {named, std::nullopt};
  if (const auto board = lookup.boardPort()) {
    // A COM port of the menu's that already is the board keeps its number,
    // as the user mapped it; else the first number that means no device.
    for (int n = 1; n <= shell::kComItems; ++n) {
      const auto path = lookup.comPath(n);
      if (path && lookup.sameDevice(*path, *board)) return {n, std::nullopt};
    }
    for (int n = 1; n <= serva::kHighestComNumber; ++n) {
      if (!lookup.comPath(n)) return {n, *board};
    }
    return {1, *board};
  }
  const std::int32_t settings = lookup.settingsPort();
  if (settings >= 1 && settings <= shell::kComItems) return {settings, std::nullopt};
  return {1, std::nullopt};
}

PortLookup SystemPortLookup() {
  PortLookup lookup;
  lookup.boardPort = AskBoardPort;
  lookup.settingsPort = [] { return shell::ReadSettingsFile(shell::kSettingsFileName).portNumber; };
  lookup.comPath = [](int n) { return serva::ComPortPath(n); };
  lookup.sameDevice = SameDevice;
  return lookup;
}

void ApplyPortChoice(const PortChoice& choice) {
  if (!choice.mapTo) return;
  const std::string name = "SERVA_COM" + std::to_string(choice.comNumber);
  ::setenv(name.c_str(), choice.mapTo->c_str(), 1);
}

PreparedPort PreparePort(int named) {
  const PortLookup lookup = SystemPortLookup();
  const PortChoice choice = ChoosePort(named, lookup);
  ApplyPortChoice(choice);
  PreparedPort prepared{choice.comNumber, {}};
  if (choice.mapTo) {
    prepared.remap = [lookup, number = choice.comNumber] {
      if (const auto board = lookup.boardPort()) ApplyPortChoice({number, *board});
    };
  }
  return prepared;
}

}  // namespace cli
