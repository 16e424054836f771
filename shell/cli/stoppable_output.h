// Writes to the tool's standard output and error that a stop signal can
// always end. A write into a pipe nobody reads (`torvik monitor |
// slow_reader`, stopped with SIGTERM by `timeout`) would otherwise wait for
// ever, and the tool would never see the signal it caught; so each write
// waits for room in slices, looks at the stop flag between them, and once a
// stop came gives up on a descriptor that has no room within a moment.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace cli {

// All of `text` to `fd`. False when the descriptor refused it (a closed
// pipe, a full disk) or when a stop signal came while it had no room.
bool WriteUnlessStopped(int fd, std::string_view text);

// An ostream over a descriptor that writes through WriteUnlessStopped when
// flushed (Console flushes each line); a write given up sets its badbit.
class DescriptorStream : public std::ostream {
 public:
  explicit DescriptorStream(int fd);
  // What is still pending goes out, as far as it can.
  ~DescriptorStream() override;
  DescriptorStream(const DescriptorStream&) = delete;
  DescriptorStream& operator=(const DescriptorStream&) = delete;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd) : fd_(fd) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    int fd_;
    std::string pending_;
  };
  Buffer buffer_;
};

// Writes to a descriptor (standard output) and remembers when it could not:
// a closed pipe, a full disk or a descriptor that was closed when the tool
// started end a monitor with status 1.
class OutputSink {
 public:
  // `closedAtStart`: the descriptor is /dev/null in place of a closed one;
  // what is written to it reaches nobody, so the first write fails.
  OutputSink(int fd, bool closedAtStart) : fd_(fd), failed_(false), closed_(closedAtStart) {}
  bool write(const std::string& text);
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_;
  bool closed_;
};

}  // namespace cli
