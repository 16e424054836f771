#include "tests/shell/port_probe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "serialline/serva.h"
#include "tests/support/generous_wait.h"

namespace shell::testing {

namespace {

// SERVA takes the port it holds exclusively (its advisory lock, and the
// terminal's exclusive mode) until CLOSECOM: a second open of the device
// either is refused or cannot take the lock. Tells at once, with no wait.
bool HeldByTheWindow(const std::string& slavePath) {
  const int fd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go of the lock, had it been free
  return locked;
}

}  // namespace

int OpenPortAmong(std::initializer_list<test_support::PtyPeer*> peers) {
  for (test_support::PtyPeer* peer : peers) {
    if (!HeldByTheWindow(peer->slavePath())) continue;
    // The one held (a process holds one port): a byte sent on the open port
    // must reach it.
    constexpr std::uint8_t kProbe = 0xA5;
    peer->discardInput();
    SENDBYTE(kProbe);
    return peer->readByte(test_support::kGenerousWait) == kProbe ? peer->comNumber() : 0;
  }
  return 0;
}

}  // namespace shell::testing
