// Which Linux device a COM name means: the user's environment, then the
// user's ports.conf, then the serial devices present, in a fixed order.
#ifndef SERIALLINE_COM_PORT_TABLE_H
#define SERIALLINE_COM_PORT_TABLE_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace serva {

inline constexpr int kHighestComNumber = 999;

enum class PortSource { kEnvironment, kPortsConf, kAutomatic };

struct ResolvedPort {
  std::string path;
  PortSource source;
};

// Where the table comes from; the real sources read the process environment,
// the file system and /sys, tests give their own.
struct PortSources {
  std::function<std::optional<std::string>(const std::string& variable)> environment;
  std::function<std::optional<std::string>()> portsConfText;
  std::function<std::vector<std::string>()> presentDevices;  // in COM order
};

// SERVA_COMn, else the first line COMn=PATH of ports.conf, else the n-th
// device present; nullopt when none of them names a device.
std::optional<ResolvedPort> ResolveComPort(int comNumber, const PortSources& sources);

// A COM number a program maps to a device for its own opens, as SERVA_COMn
// would map it for the whole process: the board tool's commands give the
// board's port a number so, without changing their environment.
struct ComMapping {
  int comNumber = 0;
  std::string path;
};

// `sources` with the mapping read where SERVA_COMn of its number is: it
// replaces that variable, and an empty path counts as unset, as the
// variable's would.
PortSources MappedPortSources(PortSources sources, const std::optional<ComMapping>& mapping);

// The PATH of the first line "COMn=PATH" for this port; blanks around name
// and path, empty lines and lines starting with # are ignored.
std::optional<std::string> PortsConfEntry(std::string_view text, int comNumber);

// Orders device names of /dev into COM order: real UARTs among ttyS<n> first
// (isPlaceholder tells the ttyS ports with no UART behind them), then
// ttyUSB<n>, then ttyACM<n>, each by number. Other names are left out.
std::vector<std::string> OrderSerialDevices(
    const std::vector<std::string>& names,
    const std::function<bool(const std::string&)>& isPlaceholder);

// Where a mapping comes from, as serva-ports' table names it: "Umgebung"
// (SERVA_COMn), "ports.conf", "automatisch".
std::string_view SourceName(PortSource source);

}  // namespace serva

#endif
