// Runs the board tool as a user's shell would: a child process with this
// process's environment, stdout and stderr captured, and its exit status.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct ToolRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;  // stdout
  std::string err;  // stderr
};

// `onTerminal`: stderr is a pseudo-terminal, as in an interactive shell.
// `interruptAt`: once stderr shows this text, the tool gets a SIGINT, as
// from Ctrl+C.
ToolRun RunTool(const std::string& executable, const std::vector<std::string>& args,
                bool onTerminal = false, const std::string& interruptAt = {});

// The lines of `text`, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

}  // namespace cli_test
