// Which COM port `torvik terminal` and `torvik monitor` open: the one named
// on the command line; else the board's own port (the virtual board's, or
// the FT232R's serial port); else the one TORVIK.ini names; else COM1.
// Unlike the window, which opens nothing for PortNumber 0, a command should
// just work.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ftdi/driver_choice.h"
#include "serialline/mapped_com_port.h"

namespace cli {

struct PortLookup {
  // The device of the board's own serial port, when a board says so.
  std::function<std::optional<std::string>()> boardPort;
  // PortNumber from TORVIK.ini: 1 to 9, or 0.
  std::function<std::int32_t()> settingsPort;
  // The device COMn means right now, as SERVA resolves it.
  std::function<std::optional<std::string>(int comNumber)> comPath;
  // Whether two paths name the same device (a by-id link and its ttyUSBn).
  std::function<bool(const std::string&, const std::string&)> sameDevice;
};

struct PortChoice {
  enum class From { kNamed, kBoard, kSettings, kFirstPort };

  int comNumber = 1;
  // Set: COMn names no such device yet and is mapped to this one for the
  // command's port, as SERVA_COMn would map it, so that it opens the board's.
  std::optional<std::string> mapTo;
  From from = From::kFirstPort;
};

// `named`: COMn from the command line, 0 when none was named.
PortChoice ChoosePort(int named, const PortLookup& lookup);

// The lookup over the board the driver choice reaches, TORVIK.ini in the
// current folder and the system's devices.
PortLookup SystemPortLookup(const ftdi::DriverChoice& driver);

// Maps the choice's COM number for `port`'s opens when it asks for it.
void ApplyPortChoice(const PortChoice& choice, serva::MappedComPort& port);

struct PreparedPort {
  int comNumber = 1;
  // Before each reopening: the board's port looked up and mapped again
  // (a virtual board started anew has a new one); empty for other choices.
  std::function<void()> remap;
  // A line for the user when the port is not the one asked for; or empty.
  std::string note;
  // With the note, when no virtual board answered: what to check, as a
  // failed FT_Open says it.
  std::string hint;
};

// ChoosePort over the system's lookup, applied to `port`, which `remap`
// maps again.
PreparedPort PreparePort(int named, const ftdi::DriverChoice& driver, serva::MappedComPort& port);

}  // namespace cli
