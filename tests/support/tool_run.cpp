/*
 * Runs a program as a child process, captures its output and reports its exit code or the signal
 * that ended it. RunTool does this in one call: it spawns, reads both streams until they end, acts
 * when awaited text appears on stderr, then reaps the child. StartedTool splits the same work so
 * that a test can act in between; waitForErr and wait both collect through readErr into one run_,
 * and the destructor kills a child that was not waited for. In both, the parent must close its
 * write ends after the spawn, or its reads would never see the end of a stream.
 */
#include "tests/support/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

// Handed to the child as it stands at the spawn, so variables the test has set reach the tool.
extern char** environ;

namespace test_support {

namespace {

// The write end of one captured stream, or -1 with the file opened by the
// spawn instead; `read` gets the reading end or -1.
bool Capture(const std::string& file, bool terminal, int* read, int* write) {
  *read = -1;
  *write = -1;
  // Both ends stay -1 here: Attach has the child open the file itself, and the reading loop skips
  // the stream.
  if (!file.empty()) return true;
  int ends[2];
  if (terminal) {
    // openpty takes no flags, so close-on-exec is added afterwards. The master, ends[0], is read
    // here; the slave, ends[1], goes to the child.
    if (::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(ends, O_CLOEXEC) != 0) {
    return false;
  }
  *read = ends[0];
  *write = ends[1];
  return true;
}

void Attach(posix_spawn_file_actions_t* actions, int target, const std::string& file, int write) {
  if (file.empty()) {
    // The copy made by dup2 does not inherit close-on-exec, so the stream survives the exec while
    // the original descriptor closes.
    posix_spawn_file_actions_adddup2(actions, write, target);
  } else {
    // Without O_CREAT the file must already exist, or the spawn fails; without O_TRUNC its old
    // contents stay.
    posix_spawn_file_actions_addopen(actions, target, file.c_str(), O_WRONLY, 0);
  }
}

}  // namespace

ToolRun RunTool(const std::string& executable, const std::vector<std::string>& args,
                bool onTerminal, const std::string& interruptAt) {
  ToolOptions options;
  options.onTerminal = onTerminal;
  if (!interruptAt.empty()) options.signals.push_back({interruptAt, SIGINT});
  return RunTool(executable, args, options);
}

ToolRun RunTool(const std::string& executable, const std::vector<std::string>& args,
                const ToolOptions& options) {
  ToolRun run;
  int out[2];
  int err[2];
  if (!Capture(options.stdoutFile, false, &out[0], &out[1])) return run;
  if (!Capture(options.stderrFile, options.onTerminal, &err[0], &err[1])) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Attach(&actions, STDOUT_FILENO, options.stdoutFile, out[1]);
  Attach(&actions, STDERR_FILENO, options.stderrFile, err[1]);
  // posix_spawn wants pointers to non-const char but does not write through them. The strings
  // belong to the caller and outlive the call.
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child may hold the write ends now, otherwise the streams would stay open after it
  // exits.
  for (int fd : {out[1], err[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (spawned != 0) {
    for (int fd : {out[0], err[0]}) {
      if (fd >= 0) ::close(fd);
    }
    return run;
  }

  // Both streams until both end (a pty's master reports EIO once the child
  // has gone), so that neither pipe fills and stalls the tool.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Counts captured streams only. With both sent to files it is 0, the loop is skipped and only
  // the wait for the exit remains; poll ignores an entry whose descriptor is -1.
  int open = (out[0] >= 0 ? 1 : 0) + (err[0] >= 0 ? 1 : 0);
  std::size_t signalled = 0;
  // An empty text would be found in any output, so no text counts as already closed.
  bool closed = options.closeErrAt.empty();
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms limit brings a silent tool back to the deadline test.
    if (::poll(fds, 2, 200) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      bool done = n <= 0;
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
        // Signals go out in list order, each once its text is in stderr. The whole of stderr so
        // far is searched, so a text split over two reads is found, and one read can release
        // several signals. The child is not reaped until later, so pid still names it.
        while (signalled < options.signals.size() &&
               run.err.find(options.signals[signalled].text) != std::string::npos) {
          ::kill(pid, options.signals[signalled++].signal);
        }
        // Closing the reading end while the tool runs makes its later writes to a stderr pipe
        // fail, as when the reader of a pipeline has gone.
        if (k == 1 && !closed && run.err.find(options.closeErrAt) != std::string::npos) {
          closed = true;
          done = true;
        }
      }
      if (done) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  // Streams still open here mean that the deadline passed.
  if (open > 0) ::kill(pid, SIGKILL);
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  // A child whose streams are both gone (a file, a closed pipe) may still
  // be running: it gets the same time to end.
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(10000);
  }
  // An exit with code 3 gives status 3 and killedBy 0; an end by SIGKILL gives -1 and 9.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

StartedTool::StartedTool(const std::string& executable, const std::vector<std::string>& args,
                         const std::string& terminalPath, bool controlling,
                         const std::string& stdoutFile) {
  int err[2];
  int out[2] = {-1, -1};
  if (::pipe2(err, O_CLOEXEC) != 0) return;
  // stdout needs a pipe only when neither a terminal nor a file takes it; otherwise both ends stay
  // -1 and the later steps skip them.
  if (terminalPath.empty() && stdoutFile.empty() && ::pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (terminalPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFile.empty()) {
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(), O_WRONLY, 0);
    }
  } else {
    // A session leader that opens a terminal without O_NOCTTY gets it as
    // its controlling terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminalPath.c_str(),
                                     controlling ? O_RDWR : O_RDWR | O_NOCTTY, 0);
    if (stdoutFile.empty()) {
      // File actions run in the order they were added, so the terminal is already open as stdin
      // when it is copied.
      posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(), O_WRONLY, 0);
    }
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The new session starts without a controlling terminal and is made before the file actions run,
  // so the open of the terminal above can supply one.
  if (controlling) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err[1]);
  if (out[1] >= 0) ::close(out[1]);
  if (spawned != 0) {
    ::close(err[0]);
    if (out[0] >= 0) ::close(out[0]);
    return;
  }
  pid_ = pid;
  errFd_ = err[0];
  outFd_ = out[0];
}

StartedTool::~StartedTool() {
  // wait() sets pid_ to -1 once the child is reaped, so this reaches only one still owned, and
  // reaping it leaves no zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (errFd_ >= 0) ::close(errFd_);
  closeOut();
}

void StartedTool::closeOut() {
  if (outFd_ >= 0) ::close(outFd_);
  // Makes a second call harmless and has readErr skip stdout from here on; what was read before
  // stays in run_.out.
  outFd_ = -1;
}

void StartedTool::readErr(int waitMs) {
  // stdout too, so that its pipe never fills and stalls the tool.
  pollfd fds[2] = {{errFd_, POLLIN, 0}, {outFd_, POLLIN, 0}};
  // With both descriptors at -1 poll simply sleeps for waitMs, which keeps the loop in wait() from
  // spinning.
  if (::poll(fds, 2, waitMs) <= 0) return;
  // Pointers to the members, so that an ended stream is marked closed for later calls too.
  int* owners[2] = {&errFd_, &outFd_};
  std::string* sinks[2] = {&run_.err, &run_.out};
  for (int k = 0; k < 2; ++k) {
    if (fds[k].fd < 0 || fds[k].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[k]->append(buffer, static_cast<std::size_t>(n));
    } else {
      ::close(*owners[k]);
      *owners[k] = -1;
    }
  }
}

const std::string& StartedTool::waitForErr(const std::string& text, int deadlineMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  // Searches everything collected so far, so text that came before the call returns at once. A
  // closed stderr or the deadline also ends the loop, so the caller must look for the text in the
  // result.
  while (run_.err.find(text) == std::string::npos && errFd_ >= 0 &&
         std::chrono::steady_clock::now() < end) {
    readErr(100);
  }
  return run_.err;
}

void StartedTool::signal(int signo) {
  // After wait() pid_ is -1, which kill would take as every process it may signal, hence the test.
  if (pid_ > 0) ::kill(pid_, signo);
}

ToolRun StartedTool::wait(int deadlineMs) {
  // A second call returns the result of the first.
  if (pid_ <= 0) return run_;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < end) {
    // Reading goes on during the wait, because a tool blocked on a full pipe would never exit.
    readErr(50);
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // Once reaped, the number may be given to another process, so it must not be signalled again.
  pid_ = -1;
  // What it said before it ended; both pipes close with the process.
  for (int k = 0; k < 50 && (errFd_ >= 0 || outFd_ >= 0); ++k) readErr(100);
  run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run_.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run_;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      // A terminal usually turns "\n" into "\r\n", so one "\r" before the newline is dropped:
      // "a\r\n\nb" gives "a", "" and "b".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // Keeps a last line that has no newline; text that ends in one adds no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace test_support
