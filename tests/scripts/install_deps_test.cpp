// scripts/install-deps.sh while another package manager refreshes apt's
// lists (apt-daily after boot holds /var/lib/apt/lists/lock): apt-get update
// does not wait for that lock itself, so the script must, saying so once.
// Run over a private, empty /var/lib/apt/lists (a mount namespace of its
// own) with apt-get and dpkg-query replaced by stand-ins that only record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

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

long long NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

TEST(InstallDeps, WaitsForTheListsLockBeforeTheUpdateAndSaysSoOnce) {
  test_support::TempFolder folder;
  const std::string dir = folder.path().string();
  const std::string log = dir + "/apt-get.log";
  ::mkdir((dir + "/bin").c_str(), 0755);
  // Every package missing; each apt-get call logged with its time.
  Put(dir + "/bin/dpkg-query", "#!/bin/sh\nexit 1\n");
  Put(dir + "/bin/apt-get", "#!/bin/sh\necho \"$(date +%s%N) $*\" >>'" + log + "'\n");
  Put(dir + "/bin/sudo", "#!/bin/sh\nexec \"$@\"\n");

  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        const int lock = ::open("/var/lib/apt/lists/lock", O_RDWR | O_CREAT, 0640);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (lock < 0 || ::fcntl(lock, F_SETLK, &whole) != 0) return 90;
        const std::string path = "PATH=" + dir + "/bin:" + std::getenv("PATH");
        char* envp[] = {const_cast<char*>(path.c_str()), nullptr};
        char bash[] = "bash";
        std::string script = INSTALL_DEPS_SCRIPT;
        char* argv[] = {bash, script.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir + "/said").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = ::posix_spawnp(&pid, "bash", &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return 91;
        // Held for a while after the script has started, as apt-daily would.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::ofstream(dir + "/released") << NowNs();
        ::close(lock);
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 92;
        return WEXITSTATUS(status);
      },
      std::chrono::seconds(60), {.privateFolders = {"/var/lib/apt/lists"}});
  if (!end.setUpFail.empty()) GTEST_SKIP() << "no private lists folder here: " << end.setUpFail;
  ASSERT_TRUE(end.returned(0)) << "exit " << end.exitCode << ", signal " << end.signal
                               << (end.hung ? ", hung" : "") << "\n"
                               << Read(dir + "/said");

  std::istringstream calls(Read(log));
  long long updateAt = 0, installAt = 0;
  std::string line;
  while (std::getline(calls, line)) {
    const long long at = std::stoll(line.substr(0, line.find(' ')));
    if (line.find(" update") != std::string::npos) updateAt = at;
    if (line.find(" install") != std::string::npos) installAt = at;
  }
  const long long releasedAt = std::stoll(Read(dir + "/released"));
  EXPECT_GT(updateAt, releasedAt) << "apt-get update ran while the lists were locked:\n"
                                  << Read(log);
  EXPECT_GT(installAt, updateAt) << Read(log);

  const std::string said = Read(dir + "/said");
  const std::string waiting = "another package manager is running; waiting up to 120 s";
  const size_t first = said.find(waiting);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(waiting, first + 1), std::string::npos) << "said more than once:\n" << said;
}

}  // namespace
