// Which COM port `torvik terminal` and `torvik monitor` open: the one named
// on the command line; else the board's own port (the virtual board's, or
// the FT232R's serial port); else the one TORVIK.ini names; else COM1.
// Unlike the window, which opens nothing for PortNumber 0, a command should
// just work. A virtual board that runs but does not say where its port is
// (stopped, hung) is no reason to take another port: the command ends,
// saying so.
//
// Where the port came from also decides whether it is opened again after it
// went away (see port_origin.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ftdi/board_serial_port.h"
#include "ftdi/driver_choice.h"
#include "serialline/mapped_com_port.h"
#include "shell/cli/port_origin.h"

namespace cli {

struct PortLookup {
  // The board's own serial port, when a board says so.
  std::function<ftdi::BoardPort()> boardPort;
  // PortNumber from TORVIK.ini: 1 to 9, or 0.
  std::function<std::int32_t()> settingsPort;
  // The device COMn means right now, as SERVA resolves it.
  std::function<std::optional<std::string>(int comNumber)> comPath;
  // Whether two paths name the same device (a by-id link and its ttyUSBn).
  std::function<bool(const std::string&, const std::string&)> sameDevice;
};

struct PortChoice {
  enum class From { kNamed, kBoard, kSettings, kFirstPort, kNone };

  int comNumber = 1;
  // Set: COMn names no such device yet and is mapped to this one for the
  // command's port, as SERVA_COMn would map it, so that it opens the board's.
  std::optional<std::string> mapTo;
  From from = From::kFirstPort;
  // What the board said: for kBoard its port; for kNone why there is no
  // port to take (silent, busy, stopped).
  ftdi::BoardPort board;
};

// `named`: COMn from the command line, 0 when none was named.
PortChoice ChoosePort(int named, const PortLookup& lookup);

// The lookup over the board the driver choice reaches, TORVIK.ini in the
// current folder and the system's devices; the virtual board's question ends
// at a stop signal.
PortLookup SystemPortLookup(const ftdi::DriverChoice& driver);

// Maps the choice's COM number for `port`'s opens when it asks for it.
void ApplyPortChoice(const PortChoice& choice, serva::MappedComPort& port);

struct PreparedPort {
  int comNumber = 1;
  // Before each reopening: whether what COMn names now is still the port
  // first opened (and, for the board, COMn mapped to where it is now).
  std::function<Reopening()> reopening;
  // A line for the user when the port is not the one asked for; or empty.
  std::string note;
  // With the note, when no virtual board answered: what to check, as a
  // failed FT_Open says it.
  std::string hint;
  // Set when no port is to be opened at all: the exit status (1, or 128 +
  // the stop signal's number), after `failure` (empty after a stop signal).
  std::optional<int> status;
  std::string failure;
};

// ChoosePort over the system's lookup, applied to `port`, which `reopening`
// maps again when the board's port moved.
PreparedPort PreparePort(int named, const ftdi::DriverChoice& driver, serva::MappedComPort& port);

}  // namespace cli
