// The Linux opener against pseudo-terminals, files and lock files: which
// devices it takes, and the reason it gives for each one it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "serialline/termios_device.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_folder.h"

namespace serva {
namespace {

using test_support::PtyPeer;

// A process that runs until the test ends it, and one that has ended.
class LiveProcess {
 public:
  LiveProcess() {
    pid_ = fork();
    if (pid_ == 0) {
      pause();
      _exit(0);
    }
  }
  ~LiveProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

pid_t EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

std::string AsciiLock(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::string BinaryLock(pid_t pid) {
  std::int32_t value = pid;
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

class TermiosOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.ok()); }

  void putLock(const std::string& name, const std::string& content) {
    std::ofstream(folder.path() / ("LCK.." + name), std::ios::binary) << content;
  }
  std::string slaveName() const {
    return std::filesystem::path(peer.slavePath()).filename().string();
  }

  PtyPeer peer;
  test_support::TempFolder folder;
  TermiosOpener opener{{folder.path().string()}};
};

TEST_F(TermiosOpenerTest, AUucpLockFileRefusesOnlyWhileItsOwnerRuns) {
  LiveProcess owner;
  ASSERT_GT(owner.pid(), 0);
  struct Case {
    const char* name;
    std::string content;
    OpenRefusal expected;
    pid_t ended = 0;  // the ended owner, whose number another process may take meanwhile
  };
  const Case cases[] = {
      {"no lock file", "", OpenRefusal::kNone},
      {"live owner, ASCII", AsciiLock(owner.pid()), OpenRefusal::kHeld},
      {"live owner, binary", BinaryLock(owner.pid()), OpenRefusal::kHeld},
      {"ended owner", "", OpenRefusal::kNone, EndedProcess()},
      {"no number in it", "garbage\n", OpenRefusal::kNone},
      // Binary, although its first byte is the digit 1: not process 1, which runs.
      {"binary, a digit first", std::string("1\0\0\x40", 4), OpenRefusal::kNone},
      {"this process", AsciiLock(getpid()), OpenRefusal::kNone},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder.path() / ("LCK.." + slaveName()));
    if (!c.content.empty()) putLock(slaveName(), c.content);
    if (c.ended != 0) putLock(slaveName(), AsciiLock(c.ended));
    OpenedDevice opened = opener.open(peer.slavePath());
    // Process numbers come round again; a busy machine may have given the
    // ended owner's number to a new process, which then rightly holds it.
    if (c.ended != 0 && (kill(c.ended, 0) == 0 || errno == EPERM)) continue;
    EXPECT_EQ(opened.refusal, c.expected) << c.name;
    EXPECT_EQ(opened.device != nullptr, c.expected == OpenRefusal::kNone) << c.name;
  }
}

// Anything may stand at a port's LCK.. name in a folder every user may
// write. Nothing but a regular file is read, and of that no more than a lock
// holds; each open runs in a child, so a hang or an abort shows as such.
TEST_F(TermiosOpenerTest, APlantedLockFileIsNeitherWaitedOnNorReadWhole) {
  const std::filesystem::path lock = folder.path() / ("LCK.." + slaveName());
  struct Case {
    const char* name;
    std::function<bool()> plant;
  };
  const Case cases[] = {
      {"a FIFO", [&] { return mkfifo(lock.c_str(), 0666) == 0; }},
      {"a symlink to /dev/zero", [&] { return symlink("/dev/zero", lock.c_str()) == 0; }},
      {"a 300 MB sparse file",
       [&] {
         std::ofstream{lock};
         std::filesystem::resize_file(lock, 300u << 20);
         return std::filesystem::file_size(lock) == 300u << 20;
       }},
      {"garbage", [&] { return static_cast<bool>(std::ofstream(lock) << "\x01zz\xff\n  -17 x"); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(lock);
    ASSERT_TRUE(c.plant()) << c.name;
    const auto end = test_support::RunInChild(
        [&] { return opener.open(peer.slavePath()).refusal == OpenRefusal::kNone ? 0 : 1; },
        std::chrono::seconds(10));
    EXPECT_TRUE(end.returned(0)) << c.name << ": hung " << end.hung << ", signal " << end.signal
                                 << ", exit " << end.exitCode;
  }
}

TEST_F(TermiosOpenerTest, ALockOnTheNameALinkLeadsToCounts) {
  LiveProcess owner;
  const std::filesystem::path link = folder.path() / "by-id-adapter";
  std::filesystem::create_symlink(peer.slavePath(), link);
  putLock(slaveName(), AsciiLock(owner.pid()));
  EXPECT_EQ(opener.open(link.string()).refusal, OpenRefusal::kHeld);
}

TEST_F(TermiosOpenerTest, EachRefusalNamesItsReason) {
  const std::filesystem::path file = folder.path() / "plain-file";
  std::ofstream(file) << "x";
  EXPECT_EQ(opener.open((folder.path() / "absent").string()).refusal, OpenRefusal::kMissing);
  EXPECT_EQ(opener.open(file.string()).refusal, OpenRefusal::kNotSerial);
  EXPECT_EQ(opener.open(folder.path().string()).refusal, OpenRefusal::kNotSerial);
  EXPECT_EQ(opener.open("/dev/null").refusal, OpenRefusal::kNotSerial);

  int other = open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(opener.open(peer.slavePath()).refusal, OpenRefusal::kHeld);
  close(other);
  EXPECT_EQ(opener.open(peer.slavePath()).refusal, OpenRefusal::kNone);
}

TEST_F(TermiosOpenerTest, ADeviceTheUserMayNotOpenIsNoPermission) {
  ASSERT_EQ(chmod(peer.slavePath().c_str(), 0), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(opener.open(peer.slavePath()).refusal, OpenRefusal::kNoPermission);
    return;
  }
  // Root opens any device whatever its mode: the open is tried by a child
  // that has become an unprivileged user (nobody), as a user would run it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(opener.open(peer.slavePath()).refusal == OpenRefusal::kNoPermission ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody; 1: not told kNoPermission";
}

TEST_F(TermiosOpenerTest, TheNodeOfAHungUpPseudoTerminalGoes) {
  EXPECT_TRUE(DeviceNodePresent(peer.slavePath()));
  OpenedDevice held = opener.open(peer.slavePath());
  ASSERT_TRUE(held.device);
  peer.hangUp();
  EXPECT_FALSE(DeviceNodePresent(peer.slavePath()));
}

}  // namespace
}  // namespace serva
