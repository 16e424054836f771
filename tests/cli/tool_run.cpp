/*
 * Spawns a program with stdin on /dev/null, gathers its stdout and stderr while it runs, and reaps
 * it for its exit status. One poll loop drains both streams and can send a single SIGINT when a
 * given text shows up on stderr. The captured text can then be split into lines.
 */
#include "tests/cli/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace cli_test {

ToolRun RunTool(const std::string& executable, const std::vector<std::string>& args,
                bool onTerminal, const std::string& interruptAt) {
  ToolRun run;
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (onTerminal) {
    if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) return run;
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(err, O_CLOEXEC) != 0) {
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copies, so the child keeps 1 and 2 while the original pipe or
  // pty descriptors close at exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's writing ends have to go as well, or its reads would never see the end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }

  // Both streams until both end (a pty's master reports EIO once the child
  // has gone), so that neither pipe fills and stalls the tool.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int open = 2;
  // An empty text counts as already sent; find would otherwise match it at once.
  bool interrupted = interruptAt.empty();
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms limit lets a silent tool still reach the deadline check.
    if (::poll(fds, 2, 200) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
        // Searching all of stderr so far finds a text split across two reads.
        if (!interrupted && run.err.find(interruptAt) != std::string::npos) {
          ::kill(pid, SIGINT);
          interrupted = true;
        }
      } else {
        ::close(fds[k].fd);
        // poll skips negative descriptors.
        fds[k].fd = -1;
        --open;
      }
    }
  }
  // Streams still open here mean the deadline passed; the kill lets waitpid return, and status
  // becomes -1.
  if (open > 0) ::kill(pid, SIGKILL);
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      // A pty turns "\n" into "\r\n", so "a\r\n" yields "a".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace cli_test
