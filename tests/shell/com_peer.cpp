/*
 * Gives a test the far end of a COM port by pairing a pseudo-terminal with this process's
 * SERVA_COMn variable. The constructor opens both ends and publishes the slave's path; the
 * destructor withdraws the variable and closes them. OpenPortAmong sends a probe through SENDBYTE
 * and looks for it on the masters, so the peers must still exist and the probe is consumed.
 */
#include "tests/shell/com_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "serialline/serva.h"

namespace shell::testing {
namespace {

std::string EnvName(int comNumber) {
  return "SERVA_COM" + std::to_string(comNumber);
}

void Drain(int fd) {
  std::uint8_t buffer[256];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

ComPeer::ComPeer(int comNumber) : comNumber_(comNumber) {
  // Without O_NONBLOCK, Drain would hang on an empty master instead of ending at the failed read.
  // An early return below leaves slave_ at -1, so ok() is false.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  const char* name = ::ptsname(master_);
  if (!name) return;
  path_ = name;
  slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ::setenv(EnvName(comNumber_).c_str(), path_.c_str(), 1);
}

ComPeer::~ComPeer() {
  ::unsetenv(EnvName(comNumber_).c_str());
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

int OpenPortAmong(std::initializer_list<ComPeer*> peers) {
  std::vector<pollfd> fds;
  for (ComPeer* peer : peers) {
    // A byte left from earlier traffic would be read first and hide the probe.
    Drain(peer->master_);
    fds.push_back({peer->master_, POLLIN, 0});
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
      open = std::data(peers)[i]->comNumber_;
  }
  return open;
}

speed_t ComPeer::speed() const {
  termios line{};
  if (::tcgetattr(slave_, &line) != 0) return B0;
  return ::cfgetospeed(&line);
}

void MapComToNothing(int comNumber, const std::string& folder) {
  ::setenv(EnvName(comNumber).c_str(), (folder + "/no-such-device").c_str(), 1);
}

void UnmapCom(int comNumber) {
  ::unsetenv(EnvName(comNumber).c_str());
}

}  // namespace shell::testing
