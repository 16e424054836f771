#include "tests/support/device_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/child_process.h"

extern char** environ;

namespace test_support {

DeviceProcess::DeviceProcess(const std::string& executable, const std::string& portPrefix,
                             const std::vector<std::string>& args, Group group) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (group == Group::kItsOwn) {
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  int spawned = posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  stdoutFd_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    return;
  }

  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{stdoutFd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[128];
    ssize_t n = ::read(stdoutFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  if (line.rfind(portPrefix, 0) == 0 && line.find('\n') > portPrefix.size() &&
      line.find('\n') != std::string::npos) {
    comPort_ = line.substr(portPrefix.size(), line.find('\n') - portPrefix.size());
  }
}

int DeviceProcess::stop() {
  if (pid_ <= 0) return -1;
  // A device a test stopped (SIGSTOP) runs again first, then takes the
  // SIGTERM. Never the other way round: a SIGCONT that reaches a device
  // already on its way out lands in LeakSanitizer's stop of its threads at
  // exit, which then never ends.
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

int DeviceProcess::stop(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  // A device a test stopped (SIGSTOP) runs again first, then takes the
  // SIGTERM. Never the other way round: a SIGCONT that reaches a device
  // already on its way out lands in LeakSanitizer's stop of its threads at
  // exit, which then never ends.
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  int status = 0;
  const bool ended = EndsWithin(pid_, limit, &status);
  pid_ = -1;
  return ended ? status : -1;
}

void DeviceProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void DeviceProcess::signal(int signo) {
  if (pid_ > 0) ::kill(pid_, signo);
}

DeviceProcess::~DeviceProcess() {
  stop();
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

}  // namespace test_support
