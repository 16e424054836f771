// What the window tells the user about a COM port that would not open or
// that went away, in the tool's German.
#pragma once

#include <string>

#include "serialline/port_diagnosis.h"

namespace shell {

// "COM3: /dev/ttyUSB0 ist von einem anderen Programm belegt" and its kin;
// for a port that maps to no device, the two ways to map one.
std::string OpenFailureText(int comNumber, const serva::PortDiagnosis& diagnosis,
                            const std::string& portsConfPath);

// "COM3: Verbindung zu /dev/ttyUSB0 verloren".
std::string ConnectionLostText(int comNumber, const std::string& path);

// The Terminal tab entered with no port open: port 0 (none chosen, as after
// a COM item that would not open), or the port it could not open.
std::string TerminalWithoutPortText(int comNumber);

}  // namespace shell
