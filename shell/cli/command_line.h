// What the board tool was asked to do: the window, or one command without
// it. Plain parsing; nothing here touches the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "isp/fuse_presets.h"

namespace cli {

enum class Command {
  kHelp,
  kVersion,
  kFlash,
  kVerify,
  kFuses,
  kRead,
  kInfo,
  kList,
  kTerminal,
  kMonitor
};

inline constexpr std::uint32_t kDefaultBaud = 9600;  // the Terminal tab's rate
inline constexpr double kDefaultMonitorSeconds = 10;

// terminal and monitor: the port, and what monitor waits for and sends.
struct PortOptions {
  int comNumber = 0;  // COMn as named; 0: the board's own port
  std::uint32_t baud = kDefaultBaud;
  double seconds = kDefaultMonitorSeconds;  // --for
  std::vector<std::string> expects;         // --expect, in order, as typed
  std::vector<std::string> sends;           // --send, in order, as typed
  bool reset = false;                       // --reset
  bool bytes = false;                       // --bytes
  bool raw = false;                         // terminal --raw: CR and LF as they came
};

struct FusePresetChoice {
  const char* name;     // as typed: "extern", "intern8", "boot"
  const char* caption;  // the window's button: "Fuses: Externer Quarz"
  isp::FusePreset preset;
};

struct Invocation {
  Command command = Command::kHelp;
  std::string file;  // flash, verify, read
  FusePresetChoice preset{};
  std::optional<std::string> device;  // --device SERIAL
  // --all: every attached board at once, or those the repeated --device
  // names (`devices`, in the order typed; only with --all more than one).
  bool all = false;
  std::vector<std::string> devices;
  bool paced = false;  // --paced: the window's pacing (flash, verify, read)
  PortOptions port;    // terminal, monitor
};

struct ParsedCommandLine {
  std::optional<Invocation> invocation;
  std::string usageError;  // set when invocation is empty
};

// True when the arguments ask for the window: none at all, or Qt's own
// options, which begin with a single dash (-platform, -style, ...).
bool OpensWindow(const std::vector<std::string>& args);

// `args` without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The three presets by their command-line names, in the window's order.
const std::vector<FusePresetChoice>& FusePresetChoices();

}  // namespace cli
