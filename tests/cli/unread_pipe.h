// A pipe nobody reads, as `torvik monitor | slow_reader` gives the tool: the
// test holds both ends, hands the tool the writing end by its /proc name,
// and only ever looks at how full it is.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace cli_test {

class UnreadPipe {
 public:
  UnreadPipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~UnreadPipe() {
    for (int fd : ends_) {
      if (fd >= 0) ::close(fd);
    }
  }
  UnreadPipe(const UnreadPipe&) = delete;
  UnreadPipe& operator=(const UnreadPipe&) = delete;

  bool ok() const { return ends_[0] >= 0; }
  // For StartedTool's stdoutFile: the child opens the same pipe.
  std::string writingEnd() const { return "/proc/self/fd/" + std::to_string(ends_[1]); }
  // So full that a writer with more to say waits.
  bool full() const {
    int filled = 0;
    const int capacity = ::fcntl(ends_[0], F_GETPIPE_SZ);
    return ::ioctl(ends_[0], FIONREAD, &filled) == 0 && capacity > 0 &&
           filled > capacity - PIPE_BUF;
  }

 private:
  int ends_[2] = {-1, -1};
};

}  // namespace cli_test
