// Runs the board tool as a user's shell would: a child process with this
// process's environment, stdout and stderr captured, and its exit status.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace test_support {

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

// The tool started as from an interactive shell: standard input and output
// on the terminal `terminalPath` (a pseudo-terminal's slave, whose master the
// test types into and reads), stderr captured. With no terminal, as from a
// script: stdin /dev/null and stdout captured too. Killed if still running
// at the end. `controlling`: the terminal is the tool's controlling terminal
// in a session of its own, as a login shell's is, so that closing it sends
// the kernel's SIGHUP. `stdoutFile`: stdout opened on this file (/dev/full,
// or /proc/self/fd/N for a pipe of the test's) instead of the terminal or
// the captured pipe.
class StartedTool {
 public:
  StartedTool(const std::string& executable, const std::vector<std::string>& args,
              const std::string& terminalPath, bool controlling = false,
              const std::string& stdoutFile = {});
  ~StartedTool();
  StartedTool(const StartedTool&) = delete;
  StartedTool& operator=(const StartedTool&) = delete;

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // What stderr said so far, waiting up to `deadline` for `text` to appear.
  const std::string& waitForErr(const std::string& text, int deadlineMs = 60000);
  void signal(int signo);
  // The reader of stdout goes away, as `head` does once it has its lines.
  void closeOut();
  // Waits for the end (at most `deadlineMs`, then SIGKILL): status (or the
  // signal that ended it) and stderr.
  ToolRun wait(int deadlineMs = 60000);

 private:
  void readErr(int waitMs);

  int pid_ = -1;
  int errFd_ = -1;
  int outFd_ = -1;
  ToolRun run_;
};

// The lines of `text`, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

}  // namespace test_support
