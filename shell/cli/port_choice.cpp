#include "shell/cli/port_choice.h"

#include "base/stop_signals.h"
#include "ftdi/open_hint.h"
#include "serialline/com_port_table.h"
#include "serialline/port_diagnosis.h"
#include "shell/common/com_items.h"
#include "shell/common/settings_file.h"

namespace cli {
namespace {

bool VirtualBoardChosen(const ftdi::DriverChoice& driver) {
  return driver.driver == "virtual";
}

// No board said where its port is, and the port taken instead is most
// likely not the one the user meant: say which it is.
std::string FallBackNote(const PortChoice& choice, const ftdi::DriverChoice& driver) {
  const std::string port = "COM" + std::to_string(choice.comNumber) +
                           (choice.from == PortChoice::From::kSettings ? " aus TORVIK.ini" : "");
  if (VirtualBoardChosen(driver)) return "kein virtuelles Board gefunden, daher " + port;
  return "kein FT232R mit seriellem Port gefunden, daher " + port;
}

PortOrigin OriginOf(const PortChoice& choice, const ftdi::DriverChoice& driver) {
  PortOrigin origin;
  origin.comNumber = choice.comNumber;
  if (choice.from == PortChoice::From::kBoard) {
    origin.kind =
        VirtualBoardChosen(driver) ? PortOrigin::Kind::kVirtualBoard : PortOrigin::Kind::kRealBoard;
    origin.mapped = choice.mapTo.has_value();
    origin.chipSerial = choice.board.serial;
  }
  return origin;
}

}  // namespace

PortChoice ChoosePort(int named, const PortLookup& lookup) {
  if (named > 0) return {named, std::nullopt, PortChoice::From::kNamed, {}};
  const ftdi::BoardPort board = lookup.boardPort();
  switch (board.answer) {
    case ftdi::BoardPort::Answer::kFound:
      break;
    case ftdi::BoardPort::Answer::kNoBoard: {
      const std::int32_t settings = lookup.settingsPort();
      if (settings >= 1 && settings <= shell::kComItems) {
        return {settings, std::nullopt, PortChoice::From::kSettings, {}};
      }
      return {1, std::nullopt, PortChoice::From::kFirstPort, {}};
    }
    default:
      // A board that runs and does not say where its port is: no other
      // port stands in for it.
      return {0, std::nullopt, PortChoice::From::kNone, board};
  }
  // A COM port of the menu's that already is the board keeps its number,
  // as the user mapped it; else the first number that means no device.
  for (int n = 1; n <= shell::kComItems; ++n) {
    const auto path = lookup.comPath(n);
    if (path && lookup.sameDevice(*path, board.path)) {
      return {n, std::nullopt, PortChoice::From::kBoard, board};
    }
  }
  for (int n = 1; n <= serva::kHighestComNumber; ++n) {
    if (!lookup.comPath(n)) return {n, board.path, PortChoice::From::kBoard, board};
  }
  return {1, board.path, PortChoice::From::kBoard, board};
}

PortLookup SystemPortLookup(const ftdi::DriverChoice& driver) {
  PortLookup lookup;
  lookup.boardPort = [driver] { return ftdi::FindBoardSerialPort(driver, base::StopRequested); };
  lookup.settingsPort = [] { return shell::ReadSettingsFile(shell::kSettingsFileName).portNumber; };
  lookup.comPath = [](int n) { return serva::ComPortPath(n); };
  lookup.sameDevice = SameDeviceNode;
  return lookup;
}

void ApplyPortChoice(const PortChoice& choice, serva::MappedComPort& port) {
  if (choice.mapTo) port.map(serva::ComMapping{choice.comNumber, *choice.mapTo});
}

PreparedPort PreparePort(int named, const ftdi::DriverChoice& driver, serva::MappedComPort& port) {
  const PortChoice choice = ChoosePort(named, SystemPortLookup(driver));
  PreparedPort prepared;
  prepared.comNumber = choice.comNumber;
  if (choice.from == PortChoice::From::kNone) {
    if (choice.board.answer == ftdi::BoardPort::Answer::kStopped) {
      prepared.status = base::StopExitStatus();
    } else {
      prepared.status = 1;
      prepared.failure = SilentBoardText(choice.board, "kein Port geöffnet");
    }
    return prepared;
  }
  ApplyPortChoice(choice, port);
  if (choice.from == PortChoice::From::kSettings || choice.from == PortChoice::From::kFirstPort) {
    prepared.note = FallBackNote(choice, driver);
    // With the virtual board chosen and none answering: what to check.
    if (VirtualBoardChosen(driver)) {
      prepared.hint = ftdi::OpenHintLine({ftdi::OpenProblem::kNoVirtualBoard, {}});
    }
  }
  prepared.reopening = [origin = OriginOf(choice, driver),
                        lookup = SystemOriginLookup(driver, port)] {
    return JudgeReopening(origin, lookup);
  };
  return prepared;
}

}  // namespace cli
