/*
 * Answers questions about a port by running the COM table over the system's sources and, for a
 * diagnosis, really opening the device it names.
 */
#include "serialline/port_diagnosis.h"

#include "serialline/com_port_table.h"
#include "serialline/system_port_sources.h"
#include "serialline/termios_device.h"

namespace serva {

std::optional<std::string> ComPortPath(int comNumber, const std::optional<ComMapping>& mapping) {
  std::optional<ResolvedPort> port =
      ResolveComPort(comNumber, MappedPortSources(SystemPortSources(), mapping));
  if (!port) return std::nullopt;
  return port->path;
}

bool PortDevicePresent(const std::string& path) {
  return DeviceNodePresent(path);
}

std::string PortsConfLocation() {
  return PortsConfPath();
}

PortDiagnosis DiagnoseComPort(int comNumber, const std::optional<ComMapping>& mapping) {
  std::optional<std::string> path = ComPortPath(comNumber, mapping);
  if (!path) return PortDiagnosis{{}, OpenRefusal::kUnmapped};
  TermiosOpener opener;
  // `trial` owns the opened device, so the device object is destroyed on return and only the path
  // and the reason leave.
  OpenedDevice trial = opener.open(*path);
  return PortDiagnosis{*path, trial.refusal};
}

}  // namespace serva
