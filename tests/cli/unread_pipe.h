// A pipe nobody reads, as `torvik monitor | slow_reader` gives the tool: the
// test holds both ends, hands the tool the writing end by its /proc name,
// and only ever looks at how full it is.
#pragma once

#include <fcntl.h>
#include <poll.h>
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
  // So full that a writer with more to say waits: the pipe has no room for
  // another write. Counting the bytes in it cannot tell: a pipe fills page
  // by page, and a writer whose pieces do not fill its pages leaves it
  // without room long before its size in bytes (3000-byte writes at 48000
  // of 65536), as the tool does when the line brings its text in odd
  // pieces.
  bool full() const {
    pollfd room{ends_[1], POLLOUT, 0};
    return ::poll(&room, 1, 0) == 0;
  }

 private:
  int ends_[2] = {-1, -1};
};

}  // namespace cli_test
