// A piece of a test run in a child process of its own: under a time bound,
// so that a call that hangs fails the test instead of stopping the suite,
// and apart, so that an abort or a crash in it is seen as such; optionally
// as the unprivileged user nobody, or in a mount namespace of its own; and a
// copy of a program that user can start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct ChildEnd {
  bool hung = false;      // still running at the time bound; killed then
  int exitCode = -1;      // the body's return value, when it returned
  int signal = 0;         // the signal that ended it (an abort, a crash)
  std::string setUpFail;  // why the child could not be set up; the body did not run
  bool returned(int code) const { return !hung && signal == 0 && exitCode == code; }
};

struct ChildSetUp {
  // Become user and group 65534 (nobody) before the body; needs root.
  bool asNobody = false;
  // Each of these folders, as it is, read-only for the child only (a
  // read-only bind mount in a mount namespace of its own, as below): writes
  // there fail with EROFS, for root too.
  std::vector<std::string> readOnlyFolders = {};
  // A private empty tmpfs on each of these folders, seen by the child only
  // (a mount namespace of its own; a user namespace too when not root).
  std::vector<std::string> privateFolders;
};

// Runs `body` in a forked child and waits at most `limit` for it to end.
// The body runs in a copy of this process: it may use what the test set up,
// and what it changes stays in the child.
ChildEnd RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit,
                    const ChildSetUp& setUp = {});

// The process ends at the latest at `limit` (true), or is killed (false).
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr);

// A program that user nobody can start wherever the build tree lies: a
// clone in root's home (mode 0700) or in a private temporary folder is out
// of that user's reach. A copy of the executable and of the libraries it
// loads from its own tree (those ldd finds beneath the folder above its
// own, such as libSERVA.so beside it), side by side in a folder of its own
// under /tmp that every user may enter; the copy's RUNPATH ($ORIGIN) finds
// them there. Removed with the object.
class ProgramForNobody {
 public:
  explicit ProgramForNobody(const std::string& executable);
  ~ProgramForNobody();
  ProgramForNobody(const ProgramForNobody&) = delete;
  ProgramForNobody& operator=(const ProgramForNobody&) = delete;

  // The copy to start; empty when it could not be made, and error() says why.
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  std::string path_;
  std::string error_;
};

}  // namespace test_support
