/*
 * Works one end of a pseudo-terminal through a non-blocking descriptor, so the waiting is done by
 * poll and short sleeps against a deadline. The read calls differ in the function and limits they
 * hand to readWhile, which asks that function after each chunk how many more bytes to take and
 * waits for them in waitForInput. Both constructors that open a line return at the first step that
 * fails and leave ok_ false, so a caller checks ok() first. After hangUp the descriptors are -1,
 * which reads take as no input and send as a lost line.
 */
#include "tests/support/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/pseudo_terminal.h"
#include "serialline/baud_rates.h"

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// A hung-up line makes poll return at once, so without this pause the wait for a reopen would
// spin.
constexpr auto kPause = std::chrono::milliseconds(20);

// Rounded up, because waitForInput takes 0 as time over: 0.4 ms left gives 1. A moment already
// past gives 0, never a negative number, which poll would take as no limit.
int MillisecondsUntil(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void PauseBriefly(Clock::time_point until) {
  std::this_thread::sleep_for(std::min<Clock::duration>(kPause, until - Clock::now()));
}

}  // namespace

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

PtyPeer::PtyPeer(int comNumber) : PtyPeer(comNumber, Options()) {}

PtyPeer::PtyPeer(int comNumber, Options options) {
  fd_ = base::OpenPseudoTerminal(O_NONBLOCK | O_CLOEXEC, &slavePath_);
  if (fd_ < 0) return;
  const char* name = slavePath_.c_str();
  if (options.raw) {
    termios line{};
    if (::tcgetattr(fd_, &line) != 0) return;
    ::cfmakeraw(&line);
    if (::tcsetattr(fd_, TCSANOW, &line) != 0) return;
  }
  // O_NOCTTY keeps this slave from becoming the test's own controlling terminal. It is opened
  // before the watch below is set, so opensSinceLastAsked() does not count it.
  if (options.holdSlave) {
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (heldSlave_ < 0) return;
  }
  if (options.watchOpens) {
    // Closes are watched too: inotify folds an event into an identical one
    // still unread, so only with the closes between them do reopens count.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 || ::inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) return;
  }
  // Mapped last, so that a peer whose setup failed leaves no COM number pointing at it.
  if (comNumber > 0) mapping_.emplace(comNumber, slavePath_);
  ok_ = true;
}

PtyPeer::PtyPeer(const std::string& slavePath, std::uint32_t baud) : slavePath_(slavePath) {
  // Looked up before the open, so a rate without a speed code fails with the device untouched.
  const std::optional<speed_t> speed = serva::SpeedCodeOf(baud);
  if (!speed) return;
  fd_ = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) return;
  ::cfmakeraw(&line);
  ::cfsetispeed(&line, *speed);
  ::cfsetospeed(&line, *speed);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) return;
  ::tcflush(fd_, TCIOFLUSH);
  ok_ = true;
}

// The watch is closed here and not in hangUp(), so opens can still be asked for after a hang-up.
PtyPeer::~PtyPeer() {
  hangUp();
  if (watch_ >= 0) ::close(watch_);
}

bool PtyPeer::send(const Bytes& bytes) {
  constexpr auto kStalled = std::chrono::seconds(30);
  auto giveUp = Clock::now() + kStalled;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      // Progress restarts the half minute, so the limit is on a stall and not on the whole write.
      giveUp = Clock::now() + kStalled;
      continue;
    }
    // EAGAIN means the line has no room at the moment and EINTR that a signal came; both are tried
    // again.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Clock::now() >= giveUp) return false;
    pollfd entry{fd_, POLLOUT, 0};
    ::poll(&entry, 1, 50);
  }
  return true;
}

bool PtyPeer::send(std::string_view text) {
  return send(Bytes(text.begin(), text.end()));
}

bool PtyPeer::waitForInput(Clock::time_point until) const {
  if (fd_ < 0) return false;  // hung up by this side
  for (;;) {
    // Worked out anew each round, so interruptions and hang-ups do not lengthen the wait.
    const int left = MillisecondsUntil(until);
    if (left <= 0) return false;
    pollfd entry{fd_, POLLIN, 0};
    const int n = ::poll(&entry, 1, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Tested before the hang-up cases, so bytes left behind by a closed slave are still read.
    if (entry.revents & POLLIN) return true;
    // A hang-up with nothing to read: the other end has closed for the
    // moment and may open again (a program reopening its port), so wait on.
    if (entry.revents & POLLNVAL) return false;
    PauseBriefly(until);
  }
}

Bytes PtyPeer::readWhile(Clock::time_point end, std::optional<Duration> gap,
                         const std::function<std::size_t(const Bytes&)>& wanted) {
  Bytes got;
  Clock::time_point lastByte = Clock::now();
  for (std::size_t want = wanted(got); want > 0; want = wanted(got)) {
    // The gap runs from the last byte, or from the call while none has come. With a gap of 100 ms,
    // a silent line ends the read at 100 ms, and a byte at 80 ms moves that to 180 ms, but not
    // past `end`.
    const Clock::time_point until = gap ? std::min(end, lastByte + *gap) : end;
    if (!waitForInput(until)) break;
    std::uint8_t buffer[256];
    // Takes no more than was asked for, so later bytes stay on the line for the next read.
    const ssize_t n = ::read(fd_, buffer, std::min(want, sizeof buffer));
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
      lastByte = Clock::now();
    } else {
      PauseBriefly(until);  // EIO: the slave closed between poll and read
    }
  }
  return got;
}

// The inner min keeps the unsigned subtraction from wrapping: with 3 of 5 bytes it asks for 2,
// with 5 for 0, which ends the read.
Bytes PtyPeer::readCount(std::size_t count, Duration deadline) {
  return readWhile(Clock::now() + deadline, std::nullopt,
                   [count](const Bytes& got) { return count - std::min(count, got.size()); });
}

std::optional<std::uint8_t> PtyPeer::readByte(Duration deadline) {
  const Bytes got = readCount(1, deadline);
  if (got.empty()) return std::nullopt;
  return got.front();
}

Bytes PtyPeer::readUntil(std::string_view text, Duration deadline) {
  // One byte at a time, so that nothing after the text is taken.
  return readWhile(Clock::now() + deadline, std::nullopt, [text](const Bytes& got) {
    // Compares from the back, since only the newest bytes can complete the text. The size test
    // comes first so the comparison cannot run off the front, and the cast makes a negative char
    // such as -1 equal the byte 255.
    const bool seen =
        got.size() >= text.size() &&
        std::equal(text.rbegin(), text.rend(), got.rbegin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    return seen ? std::size_t{0} : std::size_t{1};
  });
}

Bytes PtyPeer::readUntil(std::uint8_t last, Duration deadline) {
  const char text = static_cast<char>(last);
  return readUntil(std::string_view(&text, 1), deadline);
}

Bytes PtyPeer::readFor(Duration period) {
  return readWhile(Clock::now() + period, std::nullopt,
                   [](const Bytes&) { return std::size_t{256}; });
}

Bytes PtyPeer::readUntilQuiet(Duration gap, Duration deadline) {
  return readWhile(Clock::now() + deadline, gap, [](const Bytes&) { return std::size_t{256}; });
}

void PtyPeer::discardInput() {
  ::tcflush(fd_, TCIFLUSH);
  std::uint8_t buffer[256];
  // Ends by itself because the descriptor is non-blocking: an empty line gives -1 at once.
  while (::read(fd_, buffer, sizeof buffer) > 0) {
  }
}

std::optional<termios> PtyPeer::lineSettings() const {
  // The master answers with the slave's line settings.
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) return std::nullopt;
  return line;
}

speed_t PtyPeer::speed() const {
  const std::optional<termios> line = lineSettings();
  return line ? ::cfgetospeed(&*line) : B0;
}

bool PtyPeer::setSpeed(speed_t code) {
  std::optional<termios> line = lineSettings();
  return line && ::cfsetispeed(&*line, code) == 0 && ::cfsetospeed(&*line, code) == 0 &&
         ::tcsetattr(fd_, TCSANOW, &*line) == 0;
}

bool PtyPeer::setRawWithoutMinimum() {
  std::optional<termios> line = lineSettings();
  if (!line) return false;
  ::cfmakeraw(&*line);
  // Set after cfmakeraw, which in glibc puts VMIN at 1.
  line->c_cc[VMIN] = 0;
  line->c_cc[VTIME] = 0;
  return ::tcsetattr(fd_, TCSANOW, &*line) == 0;
}

int PtyPeer::opensSinceLastAsked() {
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watch_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++opens;
      // Events vary in length: a fixed header, then `len` bytes of name. Reading until the queue
      // is empty is what makes the next call start from zero.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

void PtyPeer::hangUp() {
  if (heldSlave_ >= 0) ::close(heldSlave_);
  if (fd_ >= 0) ::close(fd_);
  // Marked closed, so the destructor or a second call does not close a number that may since
  // belong to another file.
  heldSlave_ = -1;
  fd_ = -1;
}

bool PtyPeer::waitForHangUp(Duration wait) {
  // No events asked for: poll reports only a hang-up (or an error).
  pollfd entry{fd_, 0, 0};
  return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0 && (entry.revents & POLLHUP) != 0;
}

}  // namespace test_support
