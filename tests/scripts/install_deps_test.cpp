// scripts/install-deps.sh while another package manager refreshes apt's
// lists (apt-daily after boot holds /var/lib/apt/lists/lock): apt-get update
// does not wait for that lock itself, so the script must, saying so once.
// Run over a private, empty /var/lib/apt/lists (a mount namespace of its
// own) with apt-get and dpkg-query replaced by stand-ins that only record.
// The lock is held until the script says it waits, then let go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

// Reads from `fd` into `said` until it holds `text` (or, with none given,
// to the stream's end); false when the stream ended first.
bool ReadUntil(int fd, std::string* said, const std::string& text = {}) {
  char buffer[512];
  while (text.empty() || said->find(text) == std::string::npos) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    said->append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(InstallDeps, WaitsForTheListsLockBeforeTheUpdateAndSaysSoOnce) {
  test_support::TempFolder folder;
  const std::string dir = folder.path().string();
  // One log of what happened, in the order it happened: each apt-get call,
  // and the moment the lock was let go.
  const std::string log = dir + "/events.log";
  ::mkdir((dir + "/bin").c_str(), 0755);
  // Every package missing; each apt-get call logged.
  Put(dir + "/bin/dpkg-query", "#!/bin/sh\nexit 1\n");
  Put(dir + "/bin/apt-get", "#!/bin/sh\necho \"apt-get $*\" >>'" + log + "'\n");
  Put(dir + "/bin/sudo", "#!/bin/sh\nexec \"$@\"\n");
  const std::string waiting = "another package manager is running; waiting up to 120 s";

  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        const int lock = ::open("/var/lib/apt/lists/lock", O_RDWR | O_CREAT, 0640);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (lock < 0 || ::fcntl(lock, F_SETLK, &whole) != 0) return 90;
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return 91;
        const std::string path = "PATH=" + dir + "/bin:" + std::getenv("PATH");
        char* envp[] = {const_cast<char*>(path.c_str()), nullptr};
        char bash[] = "bash";
        std::string script = INSTALL_DEPS_SCRIPT;
        char* argv[] = {bash, script.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        pid_t pid = -1;
        const int spawned = ::posix_spawnp(&pid, "bash", &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) return 92;
        // Held, as apt-daily would hold it, until the script says it waits.
        std::string said;
        const bool toldToWait = ReadUntil(out[0], &said, waiting);
        std::ofstream(log, std::ios::app) << "lock released\n";
        ::close(lock);
        ReadUntil(out[0], &said);  // the rest, to its end
        ::close(out[0]);
        std::ofstream(dir + "/said") << said;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 93;
        if (!toldToWait) return 94;
        return WEXITSTATUS(status);
      },
      std::chrono::seconds(60), {.privateFolders = {"/var/lib/apt/lists"}});
  if (!end.setUpFail.empty()) GTEST_SKIP() << "no private lists folder here: " << end.setUpFail;
  ASSERT_TRUE(end.returned(0)) << "exit " << end.exitCode << " (94: no word of waiting), signal "
                               << end.signal << (end.hung ? ", hung" : "") << "\n"
                               << Read(dir + "/said");

  // The update only once the lock was free, the install after it.
  std::istringstream events(Read(log));
  std::vector<std::string> order;
  for (std::string line; std::getline(events, line);) {
    for (const char* call : {"update", "install"}) {
      if (line.rfind("apt-get ", 0) == 0 &&
          line.find(std::string(" ") + call + " ") != std::string::npos)
        line = std::string("apt-get ") + call;
    }
    order.push_back(line);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"lock released", "apt-get update", "apt-get install"}))
      << Read(log);

  const std::string said = Read(dir + "/said");
  const size_t first = said.find(waiting);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(waiting, first + 1), std::string::npos) << "said more than once:\n" << said;
}

}  // namespace
