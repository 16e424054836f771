// The pty a device offers, and its exclusive flag: cleared when whoever set
// it is gone, kept while its holder lives.
#include "base/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

// The device's side: the master and the slave it keeps open.
class DevicePty {
 public:
  DevicePty() {
    master_ = base::OpenPseudoTerminal(O_NONBLOCK | O_CLOEXEC, &slavePath_);
    if (master_ >= 0) keeper_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~DevicePty() {
    if (keeper_ >= 0) ::close(keeper_);
    if (master_ >= 0) ::close(master_);
  }
  DevicePty(const DevicePty&) = delete;
  DevicePty& operator=(const DevicePty&) = delete;

  bool ok() const { return master_ >= 0 && keeper_ >= 0; }
  int keeper() const { return keeper_; }
  const std::string& slavePath() const { return slavePath_; }
  bool exclusive() const {
    int flag = 0;
    return ::ioctl(keeper_, TIOCGEXCL, &flag) == 0 && flag != 0;
  }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string slavePath_;
};

// A program's open of the port, as SERVA makes it: with or without its flock.
int OpenAsProgram(const std::string& path, bool withFlock) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (withFlock && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(PseudoTerminal, TheMasterNamesASlaveThatOpensAsATerminal) {
  std::string slavePath;
  const int master = base::OpenPseudoTerminal(O_CLOEXEC, &slavePath);
  ASSERT_GE(master, 0);
  EXPECT_EQ(slavePath.rfind("/dev/pts/", 0), 0u) << slavePath;
  EXPECT_NE(::fcntl(master, F_GETFD) & FD_CLOEXEC, 0);
  const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  EXPECT_EQ(::isatty(slave), 1);
  ::close(slave);
  ::close(master);
}

TEST(ClearAbandonedExclusive, AFlagWithoutALiveHolderIsClearedAndALiveOneStays) {
  struct Case {
    const char* what;
    bool setFlag;
    bool withFlock;
    bool holderEnds;
    bool cleared;
  };
  const Case cases[] = {
      {"no flag set", false, false, true, false},
      {"the holder was killed with its flag set", true, true, true, true},
      {"a program that set the flag without an flock has ended", true, false, true, true},
      {"the holder is alive and holds its flock", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevicePty pty;
    ASSERT_TRUE(pty.ok());
    int holder = -1;
    if (c.setFlag) {
      holder = OpenAsProgram(pty.slavePath(), c.withFlock);
      ASSERT_GE(holder, 0);
    }
    // A killed program's descriptors close, its flag stays.
    if (c.holderEnds && holder >= 0) ::close(holder);
    EXPECT_EQ(base::ClearAbandonedExclusive(pty.keeper()), c.cleared);
    EXPECT_EQ(pty.exclusive(), c.setFlag && !c.cleared);
    if (!c.holderEnds) ::close(holder);
  }
  EXPECT_FALSE(base::ClearAbandonedExclusive(-1));
}

}  // namespace
