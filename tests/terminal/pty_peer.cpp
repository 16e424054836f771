/*
 * Plays the device at the far end of a serial line, using a pseudo-terminal. The constructor
 * publishes the slave's path in an environment variable, so the peer must exist before the code
 * under test looks the port up. Tests then exchange bytes through the master, read or set the line
 * speed there, and count opens of the slave through inotify.
 */
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace shell::testing {

PtyPeer::PtyPeer(int number) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // After a failure here no variable is set and no watch is made; the destructor still closes a
  // master that was opened.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* name = ptsname(master_);
  if (name == nullptr) return;
  slave_ = name;
  // Number 3, for example, sets SERVA_COM3, replacing an earlier value.
  setenv(("SERVA_COM" + std::to_string(number)).c_str(), slave_.c_str(), 1);
  // Closes are watched too: inotify folds an event into an identical one
  // still unread, so only with the closes between them do reopens count.
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ >= 0 && inotify_add_watch(watch_, slave_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    close(watch_);
    watch_ = -1;
  }
}

PtyPeer::~PtyPeer() {
  if (watch_ >= 0) close(watch_);
  if (master_ >= 0) close(master_);
}

// The master is non-blocking, so a write may take only part of the bytes; `done` marks where the
// next one resumes.
void PtyPeer::send(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd entry{master_, POLLOUT, 0};
      poll(&entry, 1, 100);
    }
  }
}

// Returns the bytes up to and including the sentinel, or whatever came within five seconds.
std::vector<std::uint8_t> PtyPeer::receiveUntil(std::uint8_t sentinel) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  std::vector<std::uint8_t> got;
  while (Clock::now() < deadline) {
    std::uint8_t byte = 0;
    const ssize_t n = read(master_, &byte, 1);
    if (n == 1) {
      got.push_back(byte);
      if (byte == sentinel) break;
      continue;
    }
    // Nothing yet, or the slave is closed for the moment (EIO): wait a little.
    pollfd entry{master_, POLLIN, 0};
    poll(&entry, 1, 20);
    // A hang-up makes poll return at once, so without this pause the loop would spin until the
    // slave is opened again.
    if (entry.revents & POLLHUP) usleep(20000);
  }
  return got;
}

speed_t PtyPeer::speed() const {
  // The master answers with the slave's line settings.
  termios line{};
  if (tcgetattr(master_, &line) != 0) return B0;
  return cfgetospeed(&line);
}

void PtyPeer::markSpeed(speed_t marker) {
  termios line{};
  if (tcgetattr(master_, &line) != 0) return;
  cfsetispeed(&line, marker);
  cfsetospeed(&line, marker);
  tcsetattr(master_, TCSANOW, &line);
}

// Empties the queue, so the next call counts only later opens.
int PtyPeer::opensSinceLastAsked() {
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(watch_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++opens;
      // Events vary in length: `len` bytes of name may follow the fixed header.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

}  // namespace shell::testing
