// telma-device: a virtual I/O device on a pseudo-terminal. Prints the path of
// the terminal's slave end as its first line, then answers the panel's
// commands until SIGINT or SIGTERM, telling on stderr of every output the
// panel changes.
//
//   telma-device            replies paced as on a 19200-baud line
//   telma-device --no-pace  replies as fast as the pseudo-terminal carries them
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "iopanel/device/input_signals.h"
#include "iopanel/device/io_device.h"
#include "iopanel/device/line_pacing.h"
#include "iopanel/device/pty_endpoint.h"
#include "serialline/standard_descriptors.h"

using namespace iopanel;

namespace {

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) {
  stopRequested = 1;
}

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

timespec Span(double seconds) {
  if (seconds < 0) seconds = 0;
  timespec span{};
  span.tv_sec = static_cast<time_t>(seconds);
  span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
  return span;
}

struct PendingReply {
  double due;
  std::uint8_t byte;
};

int Usage() {
  std::fprintf(stderr, "Aufruf: telma-device [--no-pace]\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before the pseudo-terminal is opened, so that it can never be stdout.
  serva::OpenStandardDescriptors();
  bool paced = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-pace") == 0) {
      paced = false;
    } else {
      return Usage();
    }
  }

  struct sigaction onStop {};
  onStop.sa_handler = RequestStop;
  sigemptyset(&onStop.sa_mask);
  sigaction(SIGINT, &onStop, nullptr);
  sigaction(SIGTERM, &onStop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Reply times are a fraction of a millisecond: keep the kernel from
  // stretching our waits by its default 50 us slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  PtyEndpoint pty;
  std::string error;
  if (!pty.open(&error)) {
    std::fprintf(stderr, "telma-device: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", pty.slavePath().c_str());
  std::fflush(stdout);

  DriftingInputs inputs;
  const double start = Now();
  IoDevice device(inputs,
                  [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  LinePacing line(paced ? kByteTime19200 : 0.0);
  std::deque<PendingReply> replies;
  double nextFlagCheck = 0;

  while (stopRequested == 0) {
    const double now = Now();
    // A panel killed while it held the port leaves the pty's exclusive flag
    // set; a quarter of a second later the port opens again.
    if (now >= nextFlagCheck) {
      pty.clearAbandonedExclusive();
      nextFlagCheck = now + 0.25;
    }
    while (!replies.empty() && replies.front().due <= now) {
      const std::uint8_t byte = replies.front().byte;
      replies.pop_front();
      if (write(pty.master(), &byte, 1) < 0 && errno != EAGAIN) break;
    }

    // Sleep until input comes or the next reply falls due.
    timespec wait = replies.empty() ? Span(0.2) : Span(replies.front().due - now);
    pollfd watch{pty.master(), POLLIN, 0};
    const int ready = ppoll(&watch, 1, &wait, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "telma-device: %s\n", std::strerror(errno));
      return 1;
    }
    if (ready == 0 || (watch.revents & POLLIN) == 0) continue;

    std::uint8_t received[256];
    const ssize_t count = read(pty.master(), received, sizeof received);
    if (count <= 0) continue;
    const double seen = Now();
    for (ssize_t i = 0; i < count; ++i) {
      const double arrival = line.arrival(seen);
      if (const auto reply = device.receive(received[i], arrival - start)) {
        replies.push_back({line.replyDelivered(arrival), *reply});
      }
    }
  }
  return 0;
}
