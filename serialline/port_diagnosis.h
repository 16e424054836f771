// Why a COM port will not open, for a program that wants to tell its user.
// The library's twelve operations report only 0 or 1; a program that links
// serialline's C++ side asks here, after the fact, with the same COM table
// and the same checks the library's OPENCOM makes.
#ifndef SERIALLINE_PORT_DIAGNOSIS_H
#define SERIALLINE_PORT_DIAGNOSIS_H

#include <optional>
#include <string>

#include "serialline/com_port_table.h"
#include "serialline/serial_device.h"

namespace serva {

struct PortDiagnosis {
  std::string path;  // the device COMn maps to; empty when kUnmapped
  OpenRefusal refusal = OpenRefusal::kNone;
};

// Resolves COMn as OPENCOM does and tries the device once. kNone means it
// opens now; the trial gives it back at once. `mapping`: the program's own,
// in the place of SERVA_COMn (MappedPortSources).
PortDiagnosis DiagnoseComPort(int comNumber, const std::optional<ComMapping>& mapping = {});

// The device COMn maps to right now, if any.
std::optional<std::string> ComPortPath(int comNumber,
                                       const std::optional<ComMapping>& mapping = {});

// Whether the device of a port that was opened is still there: a USB
// adapter's node goes when it is unplugged, a pseudo-terminal's when its
// other side closes.
bool PortDevicePresent(const std::string& path);

// Where the user's ports.conf is looked for; empty when no folder is known.
std::string PortsConfLocation();

}  // namespace serva

#endif
