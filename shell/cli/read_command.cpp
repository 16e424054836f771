// read: the whole flash into an Intel HEX file.
#include "shell/cli/board_commands.h"

namespace cli {

int ReadCommand(BoardSession& session, const std::string& file) {
  (void)file;
  session.console.line(ErrorLine("read: noch nicht verfügbar"));
  return 1;
}

}  // namespace cli
