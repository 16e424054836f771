/*
 * Runs a function in a forked child under a time bound, and copies a program to where an
 * unprivileged user can start it. RunInChild forks, and the child goes through SetUpChild before
 * the body. A failure there travels back as text over a pipe, while the body's result arrives in
 * the wait status that EndsWithin collects. ProgramForNobody works in the calling process: it asks
 * ldd for the libraries, copies them beside the program and keeps the folder until it is
 * destroyed.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace test_support {
namespace {

// Exit codes of a child whose set-up failed; a body returns small numbers.
constexpr int kSetUpFailed = 250;

// The stream is tested after close(), since the buffered text may reach the kernel only then, and
// a /proc file refuses bad content at that write.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// A mount namespace needs CAP_SYS_ADMIN; a user that lacks it gets it in a
// user namespace of its own, mapped to its own user and group.
std::string EnterMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::geteuid() == 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    // Read before the unshare below: in a user namespace without a mapping both calls return the
    // overflow ID instead.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
    // The kernel takes an unprivileged gid_map only once setgroups is denied, so that write comes
    // first. A map line is inside ID, outside ID, count: user 1000 writes "1000 1000 1".
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return "cannot map the user into its namespace";
  }
  // Mounts made here must not reach the rest of the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mount --make-rprivate /: ") + std::strerror(errno);
  return {};
}

std::string SetUpChild(const ChildSetUp& setUp) {
  if (!setUp.privateFolders.empty() || !setUp.readOnlyFolders.empty()) {
    std::string why = EnterMountNamespace();
    if (!why.empty()) return why;
    for (const std::string& folder : setUp.privateFolders) {
      if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=1777") != 0)
        return "mount tmpfs on " + folder + ": " + std::strerror(errno);
    }
    // A bind mount takes MS_RDONLY only when it is mounted again.
    for (const std::string& folder : setUp.readOnlyFolders) {
      if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return "mount " + folder + " read-only: " + std::strerror(errno);
    }
  }
  // The groups go before the user, because setuid() away from root gives up the right to change
  // them. The mounts above need that privilege too, so this step is last.
  if (setUp.asNobody &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    return std::string("cannot become nobody: ") + std::strerror(errno);
  }
  return {};
}

}  // namespace

// Polls every 10 ms and looks once before checking the deadline, so a limit of 0 still sees a
// process that has ended. On a timeout the process is killed and reaped, and *status stays
// untouched. A waitpid error other than EINTR also returns true, with a status of 0.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int* status) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int got = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid, &got, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status != nullptr) *status = got;
  return true;
}

namespace {

// The libraries `executable` loads from beneath `tree`, as ldd resolves them.
std::vector<std::filesystem::path> LibrariesFrom(const std::filesystem::path& executable,
                                                 const std::filesystem::path& tree,
                                                 std::string* error) {
  const std::string command = "ldd '" + executable.string() + "' 2>&1";
  FILE* ldd = ::popen(command.c_str(), "r");
  if (ldd == nullptr) {
    *error = std::string("ldd: ") + std::strerror(errno);
    return {};
  }
  std::string listing;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, ldd)) > 0;)
    listing.append(buffer, n);
  if (::pclose(ldd) != 0) {
    *error = "ldd " + executable.string() + ": " + listing;
    return {};
  }
  std::vector<std::filesystem::path> libraries;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // "\tlibSERVA.so => /…/build/bin/libSERVA.so (0x…)"
    const std::size_t arrow = line.find(" => ");
    if (arrow == std::string::npos) continue;
    // Steps over the four characters of the arrow; the path then runs up to " (". So "libA.so =>
    // /b/bin/libA.so (0x7f)" gives "/b/bin/libA.so".
    const std::size_t start = arrow + 4;
    const std::filesystem::path library = line.substr(start, line.find(" (", start) - start);
    const std::string text = library.string();
    // The added slash keeps a tree /b/build from matching /b/build2/libA.so.
    if (text.rfind(tree.string() + "/", 0) == 0) libraries.push_back(library);
  }
  return libraries;
}

}  // namespace

ProgramForNobody::ProgramForNobody(const std::string& executable) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/keldra-for-nobody-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  folder_ = pattern;
  const fs::path program = fs::absolute(executable);
  // For /b/bin/prog the tree is /b, two levels up.
  std::vector<fs::path> files =
      LibrariesFrom(program, program.parent_path().parent_path(), &error_);
  if (!error_.empty()) return;
  files.push_back(program);
  std::error_code failed;
  for (const fs::path& file : files) {
    const fs::path copy = fs::path(folder_) / file.filename();
    if (!fs::copy_file(file, copy, failed) ||
        ::chmod(copy.c_str(), file == program ? 0755 : 0644) != 0) {
      error_ = "cannot copy " + file.string() + " to " + folder_ + ": " + failed.message();
      return;
    }
  }
  // mkdtemp makes the folder with mode 0700, which shuts other users out.
  if (::chmod(folder_.c_str(), 0755) != 0) {
    error_ = "chmod " + folder_ + ": " + std::strerror(errno);
    return;
  }
  // Set last, so a non-empty path means that every copy is in place.
  path_ = (fs::path(folder_) / program.filename()).string();
}

ProgramForNobody::~ProgramForNobody() {
  // Empty when mkdtemp failed. After a later failure the folder is still known here and gets
  // removed.
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

ChildEnd RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit,
                    const ChildSetUp& setUp) {
  ChildEnd end;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    end.setUpFail = std::string("pipe: ") + std::strerror(errno);
    return end;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    end.setUpFail = std::string("fork: ") + std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return end;
  }
  // Both ways out use _exit(), so the child neither runs the parent's exit handlers nor flushes
  // its copied stdio buffers a second time.
  if (child == 0) {
    ::close(report[0]);
    const std::string why = SetUpChild(setUp);
    if (!why.empty()) {
      (void)!::write(report[1], why.data(), why.size());
      ::_exit(kSetUpFailed);
    }
    ::close(report[1]);
    ::_exit(body());
  }
  ::close(report[1]);
  int status = 0;
  end.hung = !EndsWithin(child, limit, &status);
  char why[512];
  // The parent has closed its write end and the child has ended, so this returns the reason or end
  // of file without waiting. A reason beyond 512 bytes is cut.
  const ssize_t n = ::read(report[0], why, sizeof why);
  ::close(report[0]);
  if (n > 0) end.setUpFail.assign(why, static_cast<std::size_t>(n));
  // Only the low eight bits arrive: a body that returns 256 reads as 0. A failed set-up shows as
  // 250.
  if (!end.hung && WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (!end.hung && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace test_support
