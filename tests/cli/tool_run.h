// Runs the board tool as a user's shell would: a child process with this
// process's environment, stdout and stderr captured, and its exit status.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace cli_test {

struct ToolRun {
  int status = -1;   // the exit status; -1 when it did not exit normally
  int killedBy = 0;  // the signal that ended it, when one did
  std::string out;   // stdout
  std::string err;   // stderr
};

struct ToolOptions {
  // stderr is a pseudo-terminal, as in an interactive shell.
  bool onTerminal = false;
  // Each signal is sent once stderr shows its text, in this order (SIGINT
  // is Ctrl+C). Two alike sent at once would arrive as one.
  struct SignalAt {
    std::string text;
    int signal = SIGINT;
  };
  std::vector<SignalAt> signals;
  // Once stderr shows this text, its reading end is closed, as `| head`
  // does when it has seen enough.
  std::string closeErrAt;
  // stdout or stderr opened on this file (/dev/full) instead of a pipe.
  std::string stdoutFile;
  std::string stderrFile;
};

ToolRun RunTool(const std::string& executable, const std::vector<std::string>& args,
                const ToolOptions& options);

// `onTerminal` as in the options; one SIGINT once stderr shows `interruptAt`.
ToolRun RunTool(const std::string& executable, const std::vector<std::string>& args,
                bool onTerminal = false, const std::string& interruptAt = {});

// The lines of `text`, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

}  // namespace cli_test
