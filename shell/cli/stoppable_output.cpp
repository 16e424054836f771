#include "shell/cli/stoppable_output.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/stop_signals.h"

namespace cli {
namespace {

// How often a write that waits for room looks at the stop flag.
constexpr int kLookMs = 100;
// After a stop: how long a write may still wait for room, so that the last
// lines ("Fehler: abgebrochen") reach a reader that is only slow.
constexpr int kGraceMs = 100;
// A pipe that has room takes this much in one write without waiting.
constexpr std::size_t kMostPerWrite = PIPE_BUF;

}  // namespace

bool WriteUnlessStopped(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const bool stopping = base::StopRequested();
    pollfd room{fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, stopping ? kGraceMs : kLookMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
      if (ready == 0 && stopping) return false;
      continue;
    }
    if ((room.revents & POLLNVAL) != 0) return false;
    // An error or a hang-up on the descriptor: the write says which.
    const ssize_t n = ::write(fd, text.data() + done, std::min(kMostPerWrite, text.size() - done));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

DescriptorStream::DescriptorStream(int fd) : std::ostream(nullptr), buffer_(fd) {
  rdbuf(&buffer_);
}

DescriptorStream::~DescriptorStream() {
  flush();
}

DescriptorStream::Buffer::int_type DescriptorStream::Buffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
  return traits_type::not_eof(c);
}

std::streamsize DescriptorStream::Buffer::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  return n;
}

int DescriptorStream::Buffer::sync() {
  const bool written = WriteUnlessStopped(fd_, pending_);
  pending_.clear();
  return written ? 0 : -1;
}

bool OutputSink::write(const std::string& text) {
  if (failed_ || text.empty()) return !failed_;
  if (closed_ || !WriteUnlessStopped(fd_, text)) failed_ = true;
  return !failed_;
}

}  // namespace cli
