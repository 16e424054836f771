// Whether a port that went away is opened again: only when what its COM
// number names now is the same port, judged by where the port came from,
// never by the device node alone. A pseudo-terminal's number, and a
// ttyUSBn's, is handed to the next device that comes; a reused
// /dev/pts/N even has the device number, inode and owner of the old one.
//
// - The virtual board's port: only a path the running device reports when
//   asked again (a device started anew has a new one).
// - A real board's port: only a node whose USB serial number is the chip's
//   (the ttyUSBn comes back under a new number after every programming
//   command, and is reopened then).
// - A port the user mapped (SERVA_COMn, ports.conf, the n-th serial
//   device): what the mapping names now, since its owner may point it
//   elsewhere (a by-id link, socat's link=); but a pseudo-terminal named by
//   its own path never comes back once it went.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ftdi/board_serial_port.h"
#include "ftdi/driver_choice.h"
#include "serialline/mapped_com_port.h"

namespace cli {

struct PortOrigin {
  enum class Kind { kMapping, kVirtualBoard, kRealBoard };
  Kind kind = Kind::kMapping;
  int comNumber = 1;
  // COMn was mapped to the board's port for the command's port, and is
  // mapped again to where the board's port is now.
  bool mapped = false;
  // kRealBoard: the chip's USB serial number.
  std::string chipSerial;
};

struct Reopening {
  enum class Verdict {
    kOpen,         // the same port is there: open it
    kAbsent,       // nothing there yet: look again later
    kNotTheSame,   // something else is there: not opened, look again later
    kBoardSilent,  // the virtual board does not say where its port is
    kStopped,      // a stop signal came while the board was asked
  };
  Verdict verdict = Verdict::kAbsent;
  // What COMn names now.
  std::string path;
  // kNotTheSame: the line for the user ("COM1: /dev/pts/5 ist nicht mehr
  // der Port des Boards ..."); kBoardSilent: the error that ends the
  // command.
  std::string line;
};

// The system's answers the judgement needs: a seam for tests.
struct OriginLookup {
  // The virtual board's answer now; empty when the virtual board is not the
  // driver chosen.
  std::function<ftdi::BoardPort()> askVirtualBoard;
  // A real chip's by-id path now, by its serial number.
  std::function<std::optional<std::string>(const std::string& serial)> chipPort;
  // The USB serial number of the device a node belongs to.
  std::function<std::optional<std::string>(const std::string& path)> usbSerialOf;
  // The device COMn means now, and whether it is there.
  std::function<std::optional<std::string>(int comNumber)> comPath;
  std::function<bool(const std::string& path)> present;
  std::function<bool(const std::string&, const std::string&)> sameDevice;
  // The path itself (not a link to it) is a pseudo-terminal's slave.
  std::function<bool(const std::string& path)> isPseudoTerminal;
  // Maps COMn to `path` for the command's port.
  std::function<void(int comNumber, const std::string& path)> map;
};

Reopening JudgeReopening(const PortOrigin& origin, const OriginLookup& lookup);

// The lookup over the board the driver choice reaches and the system's
// devices, with COMn as `port` maps it; the virtual board's question ends at
// a stop signal.
OriginLookup SystemOriginLookup(const ftdi::DriverChoice& driver, serva::MappedComPort& port);

// Whether two paths name the same device (a by-id link and its ttyUSBn).
bool SameDeviceNode(const std::string& a, const std::string& b);

// "das virtuelle Board antwortet nicht ...": the virtual board took the
// question of its port and did not answer (or turned it away); `then` says
// what follows.
std::string SilentBoardText(const ftdi::BoardPort& answer, const std::string& then);

}  // namespace cli
