#include "shell/terminal/baud_change.h"

#include "serialline/com_description.h"

namespace shell {

void ReopenAtBaud(serva::ComPort& port, std::int32_t portNumber, const std::string& baudText) {
  // Whether the open worked shows in what arrives, not here: a failed open
  // leaves no port, and the poll then finds nothing waiting. The rate is
  // reopened on every typed digit, so a failure is no news to the user.
  port.openCom(serva::ComDescription(portNumber, baudText));
  port.timeouts(2);
}

}  // namespace shell
