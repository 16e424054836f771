#include "shell/terminal/baud_change.h"

namespace shell {

std::string baudDescription(std::int32_t portNumber, const std::string& baudText) {
  return "COM" + std::to_string(portNumber) + ":" + baudText + ",N,8,1";
}

void reopenAtBaud(TerminalPort& port, std::int32_t portNumber, const std::string& baudText) {
  // Whether the open worked shows in what arrives, not here: a failed open
  // leaves no port, and the poll then finds nothing waiting.
  port.openCom(baudDescription(portNumber, baudText));
  port.timeouts(2);
}

}  // namespace shell
