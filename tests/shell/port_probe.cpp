#include "tests/shell/port_probe.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "serialline/serva.h"

namespace shell::testing {

int OpenPortAmong(std::initializer_list<test_support::PtyPeer*> peers) {
  std::vector<pollfd> fds;
  for (test_support::PtyPeer* peer : peers) {
    peer->discardInput();
    fds.push_back({peer->fd(), POLLIN, 0});
  }
  constexpr std::uint8_t kProbe = 0xA5;
  // SENDBYTE has written the byte before it returns; the wait only covers
  // the pseudo-terminal handing it across, so it is long only when no peer
  // is open.
  SENDBYTE(kProbe);
  if (::poll(fds.data(), fds.size(), 400) <= 0) return 0;
  int open = 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    std::uint8_t got = 0;
    if ((fds[i].revents & POLLIN) && ::read(fds[i].fd, &got, 1) == 1 && got == kProbe)
      open = std::data(peers)[i]->comNumber();
  }
  return open;
}

}  // namespace shell::testing
