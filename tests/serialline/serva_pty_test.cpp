// The library as the programs load it, against a pseudo-terminal peer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "serialline/serva.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_peer.h"

namespace {

using test_support::PtyPeer;
using namespace std::chrono_literals;

// Only for a library or a line that fails to do what it should.
constexpr auto kDeadline = 60s;
// A time-out no test waits out: a call that returns within kDeadline did not
// wait for it.
constexpr std::int32_t kTenMinutesMs = 600'000;

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Bytes written to the master reach the slave's input a moment later.
std::uint32_t InBufferOnceSettled(std::uint32_t expected) {
  double giveUp = MonotonicMs() + 2000;
  std::uint32_t waiting = INBUFFER();
  while (waiting < expected && MonotonicMs() < giveUp) {
    usleep(1000);
    waiting = INBUFFER();
  }
  return waiting;
}

class ServaPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.ok()); }
  void TearDown() override { CLOSECOM(); }

  // True when this process could lock the slave itself, i.e. nobody holds it.
  bool SlaveIsFree() const { return IsFree(peer); }
  static bool IsFree(const PtyPeer& of) {
    int fd = open(of.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
  }

  // What the peer receives up to a byte SENDBYTE sends now: it comes after
  // whatever went out before, so what precedes it is all that did.
  static std::vector<std::uint8_t> SentBefore(PtyPeer& at, std::uint8_t marker = '#') {
    SENDBYTE(marker);
    std::vector<std::uint8_t> got = at.readUntil(marker, kDeadline);
    if (!got.empty() && got.back() == marker) got.pop_back();
    return got;
  }

  PtyPeer peer{1};
};

// Runs `transfers` in a child under a time bound: true when they returned
// long before kTenMinutesMs, the time-out they were given, could have passed.
bool ReturnsWithoutWaitingItsTimeOut(const std::function<int()>& transfers) {
  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        TIMEOUTS(kTenMinutesMs);
        return transfers();
      },
      kDeadline);
  return end.returned(0);
}

TEST_F(ServaPty, BytesTravelBothWaysUnchanged) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);

  // Only the low 8 bits of the value go out.
  for (std::int32_t value : {321, -1, 0, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 256 + 0x80}) SENDBYTE(value);
  EXPECT_EQ(SentBefore(peer),
            (std::vector<std::uint8_t>{65, 255, 0, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x80}));

  // Line ends, XON/XOFF, interrupt and erase characters and NUL arrive as bytes.
  const std::vector<std::uint8_t> sent = {0x0D, 0x0A, 0x00, 0x11, 0x13, 0x03,
                                          0x1A, 0x04, 0x7F, 0xFF, 0x0D};
  peer.send(sent);
  std::vector<std::uint8_t> received;
  for (std::size_t i = 0; i < sent.size(); ++i)
    received.push_back(static_cast<std::uint8_t>(READBYTE()));
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(SentBefore(peer).empty()) << "nothing echoed";
}

TEST_F(ServaPty, TheDescriptionSetsRateAndFraming) {
  const std::pair<const char*, speed_t> rates[] = {
      {"COM1:300,N,8,1", B300},     {"COM1:600,N,8,1", B600},     {"COM1:1200,N,8,1", B1200},
      {"COM1:2400,N,8,1", B2400},   {"COM1:4800,N,8,1", B4800},   {"COM1:9600,N,8,1", B9600},
      {"COM1:19200,N,8,1", B19200}, {"COM1:38400,N,8,1", B38400}, {"COM1:115200,N,8,1", B115200},
  };
  for (auto [description, speed] : rates) {
    ASSERT_EQ(OPENCOM(description), 1) << description;
    std::optional<termios> line = peer.lineSettings();
    ASSERT_TRUE(line);
    EXPECT_EQ(cfgetospeed(&*line), speed) << description;
    EXPECT_EQ(cfgetispeed(&*line), speed) << description;
    EXPECT_EQ(line->c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), CS8) << description;
    EXPECT_EQ(line->c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << description;
    EXPECT_EQ(line->c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u)
        << description;
    EXPECT_EQ(line->c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << description;
    EXPECT_EQ(line->c_oflag & OPOST, 0u) << description;
  }

  ASSERT_EQ(OPENCOM("COM1:19200,N,8,2"), 1);
  std::optional<termios> line = peer.lineSettings();
  ASSERT_TRUE(line);
  EXPECT_EQ(cfgetospeed(&*line), B19200);
  EXPECT_EQ(line->c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8 | CSTOPB));
}

TEST_F(ServaPty, FramingTheDeviceDoesNotTakeIsRefusedNotChanged) {
  // A pseudo-terminal always carries 8 data bits and no parity, as some USB
  // adapters ignore mark and space parity: the caller learns of it, and the
  // device keeps the settings it had rather than half of the new ones.
  std::optional<termios> before = peer.lineSettings();
  ASSERT_TRUE(before);
  EXPECT_EQ(OPENCOM("COM1:115200,E,7,1"), 0);
  std::optional<termios> line = peer.lineSettings();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->c_cflag & (CSIZE | PARENB), tcflag_t(CS8));
  EXPECT_EQ(cfgetospeed(&*line), cfgetospeed(&*before));
  EXPECT_EQ(line->c_lflag, before->c_lflag);
  SENDBYTE('E');
  EXPECT_EQ(peer.readByte(kDeadline), 'E') << "the device stays held";
}

TEST_F(ServaPty, LongerComNamesOpenTheDevicesTheyAreMappedTo) {
  PtyPeer com12(12);
  PtyPeer com123(123);
  ASSERT_TRUE(com12.ok() && com123.ok());

  ASSERT_EQ(OPENCOM("COM12:19200,N,8,1"), 1);
  SENDBYTE('C');
  EXPECT_EQ(com12.readByte(kDeadline), 'C');
  ASSERT_EQ(OPENCOM("COM123:300,N,8,1"), 1);
  SENDBYTE('D');
  EXPECT_EQ(com123.readByte(kDeadline), 'D');
  std::optional<termios> line = com123.lineSettings();
  ASSERT_TRUE(line);
  EXPECT_EQ(cfgetospeed(&*line), B300);
  // Back on COM12, only what is sent now arrives there: the D did not.
  ASSERT_EQ(OPENCOM("COM12:19200,N,8,1"), 1);
  EXPECT_TRUE(SentBefore(com12).empty());
}

// A read on a silent line waits at least its time-out (t + 1 ms); how far
// past it the read returns is measured by bench_serva_delay.
TEST_F(ServaPty, ReadGivesUpAfterItsTimeOut) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  for (std::int32_t t : {0, 40, 120}) {
    TIMEOUTS(t);
    double start = MonotonicMs();
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_GE(MonotonicMs() - start, t + 1 - 0.01) << t;
  }

  // A byte that arrives during the wait ends it: the read returns it long
  // before its ten minutes.
  EXPECT_TRUE(ReturnsWithoutWaitingItsTimeOut([this] {
    peer.send({0x5A});
    return READBYTE() == 0x5A ? 0 : 1;
  }));
}

TEST_F(ServaPty, InBufferCountsAndClearBufferDiscards) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(INBUFFER(), 0u);
  peer.send({1, 2, 3, 4, 5});
  EXPECT_EQ(InBufferOnceSettled(5), 5u);
  EXPECT_EQ(READBYTE(), 1);
  EXPECT_EQ(INBUFFER(), 4u);

  CLEARBUFFER();
  EXPECT_EQ(INBUFFER(), 0u);
  TIMEOUTS(20);
  EXPECT_EQ(READBYTE(), -1);

  // The port still works after the purge.
  peer.send({9});
  EXPECT_EQ(InBufferOnceSettled(1), 1u);
  EXPECT_EQ(READBYTE(), 9);
}

TEST_F(ServaPty, APortHeldElsewhereIsRefused) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  EXPECT_FALSE(SlaveIsFree());

  // A second program: the child inherits the descriptor but not the lock's
  // ownership of a fresh open.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(OPENCOM("COM1:9600,N,8,1") == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second OPENCOM must return 0";

  // And the other way round: a port another program locked opens nothing,
  // and the port held before is let go.
  CLOSECOM();
  int other = open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(OPENCOM("COM1:9600,N,8,1"), 0);
  EXPECT_EQ(READBYTE(), -1);
  close(other);
  EXPECT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
}

TEST_F(ServaPty, UnreadableSettingsKeepTheDeviceHeldInBinaryModeAtItsRate) {
  for (const char* description : {"COM1:12345,N,8,1", "COM1:", "COM1:9600,N,8"}) {
    PtyPeer fresh{1};  // a new pseudo-terminal starts cooked: echo, lines, CR/LF translation
    ASSERT_TRUE(fresh.ok());
    std::optional<termios> before = fresh.lineSettings();
    ASSERT_TRUE(before);
    ASSERT_NE(before->c_lflag & ICANON, 0u);
    EXPECT_EQ(OPENCOM(description), 0) << description;
    std::optional<termios> after = fresh.lineSettings();
    ASSERT_TRUE(after);
    EXPECT_EQ(cfgetospeed(&*after), cfgetospeed(&*before)) << description;
    EXPECT_EQ(after->c_cflag & (CSIZE | PARENB | CSTOPB),
              before->c_cflag & (CSIZE | PARENB | CSTOPB))
        << description;
    EXPECT_EQ(after->c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << description;
    EXPECT_FALSE(IsFree(fresh)) << description;
    // Line ends pass as they are, both ways.
    SENDBYTE('\n');
    EXPECT_EQ(SentBefore(fresh), std::vector<std::uint8_t>{'\n'}) << description;
    fresh.send({'\r'});
    TIMEOUTS(1000);
    EXPECT_EQ(READBYTE(), '\r') << description;
    CLOSECOM();
  }
}

TEST_F(ServaPty, ADeviceThatKeptItsOwnSettingsStillWaitsForBytes) {
  // Left by another program: raw, and reads that return at once with nothing.
  ASSERT_TRUE(peer.setRawWithoutMinimum());
  ASSERT_EQ(OPENCOM("COM1:12345,N,8,1"), 0);
  TIMEOUTS(30);
  EXPECT_EQ(READBYTE(), -1);
  peer.send({0x3C});
  TIMEOUTS(2000);
  EXPECT_EQ(READBYTE(), 0x3C) << "an empty read is no hang-up";
}

TEST_F(ServaPty, ADescriptionWithoutAColonLetsTheHeldPortGo) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(OPENCOM("COM1"), 0);
  EXPECT_TRUE(SlaveIsFree());
  for (const char* description : {"COM0:9600,N,8,1", "com1x:9600,N,8,1", "/dev/ptmx:9600,N,8,1"}) {
    EXPECT_EQ(OPENCOM(description), 0) << description;
    EXPECT_TRUE(SlaveIsFree()) << description;
  }
}

TEST_F(ServaPty, AMappingToAFileThatIsNoTerminalOpensNothing) {
  setenv("SERVA_COM6", "/dev/null", 1);  // a character device, but no terminal
  EXPECT_EQ(OPENCOM("COM6:9600,N,8,1"), 0);
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("serva-not-a-tty-" + std::to_string(getpid()));
  std::ofstream(file).put('x');
  setenv("SERVA_COM7", file.c_str(), 1);
  EXPECT_EQ(OPENCOM("COM7:9600,N,8,1"), 0);
  SENDBYTE('A');
  EXPECT_EQ(std::filesystem::file_size(file), 1u);
  setenv("SERVA_COM7", "/nonexistent/serva", 1);
  EXPECT_EQ(OPENCOM("COM7:9600,N,8,1"), 0);
  std::filesystem::remove(file);
}

TEST_F(ServaPty, AHungUpPeerEndsEveryTransferAtOnceButAReadWaitsItsTimeOut) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  TIMEOUTS(50);
  peer.hangUp();

  // The read that finds the hang-up, and one after it: -1, as on a live
  // line that stays silent, after the same t + 1 ms.
  for (int read = 0; read < 2; ++read) {
    double before = MonotonicMs();
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_GE(MonotonicMs() - before, 51 - 0.5) << "read " << read;
  }

  // Nothing waits for the dead line: with ten minutes to wait, all of it
  // is over within a minute.
  EXPECT_TRUE(ReturnsWithoutWaitingItsTimeOut([] {
    SENDBYTE(0x55);
    const bool nothingWaits = INBUFFER() == 0u;
    CLEARBUFFER();
    RTS(1);
    TXD(1);
    TXD(0);
    return nothingWaits ? 0 : 1;
  }));
  CLOSECOM();
  CLOSECOM();
}

TEST_F(ServaPty, AHangUpSeenFirstByInBuffer) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  peer.send({1, 2, 3});
  ASSERT_EQ(InBufferOnceSettled(3), 3u);
  peer.hangUp();
  EXPECT_EQ(INBUFFER(), 0u);
  TIMEOUTS(40);
  double start = MonotonicMs();
  EXPECT_EQ(READBYTE(), -1);
  EXPECT_GE(MonotonicMs() - start, 41 - 0.5);
}

// After a hang-up every read still waits its time-out, 1 ms at t = 0, as on
// a silent line, so a loop that retries does not race: 200 reads take at
// least 200 ms. That the wait leaves the processor free is measured by
// bench_serva_delay (its processor time beside the wall time).
TEST_F(ServaPty, ARetryLoopOnAHungUpPortWaitsAtEveryRead) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  TIMEOUTS(0);
  peer.hangUp();
  const double start = MonotonicMs();
  for (int read = 0; read < 200; ++read) EXPECT_EQ(READBYTE(), -1);
  EXPECT_GE(MonotonicMs() - start, 200 - 0.5);
}

TEST_F(ServaPty, AnotherHoldersExclusiveFlagRefusesTheOpenAndSurvivesIt) {
  // Another program that took the device with TIOCEXCL alone, no flock: a
  // plain open is refused to everyone but root, and root is refused by the
  // flag the kernel reports.
  int other = open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
  EXPECT_EQ(OPENCOM("COM1:9600,N,8,1"), 0);
  CLOSECOM();
  int exclusive = 0;
  ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0) << "the other holder's flag was cleared";

  // Our own flag, though, goes with our CLOSECOM.
  ASSERT_EQ(ioctl(other, TIOCNXCL), 0);
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);
  CLOSECOM();
  ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(other);
}

// The lock folder is open to every user, so anything may stand at a port's
// LCK.. name. Each case runs OPENCOM in a child whose /run/lock (and
// /var/lock, where that is a folder of its own) is a private empty tmpfs:
// the library reads the system's folders, the test plants its files there
// without touching the machine's, and a hang or an abort shows as such.
TEST_F(ServaPty, APlantedLockFileNeitherHangsNorAbortsOpenCom) {
  std::vector<std::string> lockFolders = {"/run/lock"};
  if (!std::filesystem::is_symlink("/var/lock") && std::filesystem::is_directory("/var/lock"))
    lockFolders.push_back("/var/lock");
  const std::string lock =
      "/run/lock/LCK.." + std::filesystem::path(peer.slavePath()).filename().string();
  struct Case {
    const char* name;
    std::function<bool()> plant;
    int opened;
  };
  const Case cases[] = {
      {"a FIFO", [&] { return mkfifo(lock.c_str(), 0666) == 0; }, 1},
      {"a symlink to /dev/zero", [&] { return symlink("/dev/zero", lock.c_str()) == 0; }, 1},
      {"a 300 MB sparse file",
       [&] {
         const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
         const bool grown = fd >= 0 && ftruncate(fd, 300 * 1024 * 1024) == 0;
         if (fd >= 0) close(fd);
         return grown;
       },
       1},
      {"garbage", [&] { return static_cast<bool>(std::ofstream(lock) << "\x01zz\xff\n  -17 x"); },
       1},
      // The folder really is the one the library looks in: a lock of a
      // process that runs (this test's) refuses the port.
      {"a live owner's lock",
       [&] {
         char text[16];
         std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getppid()));
         return static_cast<bool>(std::ofstream(lock) << text);
       },
       0},
  };
  for (const Case& c : cases) {
    test_support::ChildEnd end = test_support::RunInChild(
        [&] {
          if (!c.plant()) return 3;
          const int opened = OPENCOM("COM1:9600,N,8,1");
          CLOSECOM();  // an exit would leave the pty's exclusive flag set
          return opened;
        },
        10s, {.privateFolders = lockFolders});
    if (!end.setUpFail.empty()) GTEST_SKIP() << "no private lock folder here: " << end.setUpFail;
    EXPECT_FALSE(end.hung) << c.name << ": OPENCOM did not answer within 10 s";
    EXPECT_EQ(end.signal, 0) << c.name << ": ended by signal " << end.signal;
    EXPECT_TRUE(end.hung || end.signal != 0 || end.exitCode == c.opened)
        << c.name << ": OPENCOM gave " << end.exitCode << " (3: not planted)";
  }
}

TEST_F(ServaPty, AWriteThatNobodyTakesIsDroppedAfterItsTimeOut) {
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  TIMEOUTS(0);
  // The peer never reads: the pseudo-terminal's buffers fill and every
  // further byte waits its 10 ms and is dropped. Full means three slow sends
  // in a row: on a loaded machine one send may be slow only because the test
  // lost the processor, while the buffers still had room.
  double start = MonotonicMs();
  int sends = 0;
  int slowInARow = 0;
  while (MonotonicMs() - start < 20000 && sends < 200000 && slowInARow < 3) {
    double before = MonotonicMs();
    SENDBYTE(0xA5);
    ++sends;
    slowInARow = MonotonicMs() - before >= 10 - 0.01 ? slowInARow + 1 : 0;
  }
  // The next byte waits its 10 ms and is dropped, rather than waiting for a
  // reader that never comes.
  EXPECT_TRUE(test_support::RunInChild(
                  [] {
                    const double before = MonotonicMs();
                    SENDBYTE(0xA5);
                    return MonotonicMs() - before >= 10 - 0.01 ? 0 : 1;
                  },
                  kDeadline)
                  .returned(0));
}

TEST_F(ServaPty, WithNoPortEveryOperationIsHarmless) {
  CLOSECOM();
  CLOSECOM();
  // With no port a read has nothing to wait for.
  EXPECT_TRUE(ReturnsWithoutWaitingItsTimeOut([] { return READBYTE() == -1 ? 0 : 1; }));
  EXPECT_EQ(INBUFFER(), 0u);
  SENDBYTE(1);
  CLEARBUFFER();
  RTS(1);
  TXD(1);
  EXPECT_EQ(OPENCOM(nullptr), 0);
  // Opened now, the port's first byte is the first the peer gets.
  ASSERT_EQ(OPENCOM("COM1:9600,N,8,1"), 1);
  EXPECT_TRUE(SentBefore(peer).empty());
}

TEST(ServaClock, ReadStartsNearZeroAfterInitAndDelayWaitsItsTime) {
  // Before any TIMEINIT the clock already runs in true milliseconds.
  double before = MonotonicMs();
  DELAY(20);
  EXPECT_GE(MonotonicMs() - before, 20.0);

  // TIMEREAD counts from TIMEINIT: no more than the monotonic clock saw
  // pass from just before it.
  before = MonotonicMs();
  TIMEINIT();
  double first = TIMEREAD();
  EXPECT_GE(first, 0.0);
  EXPECT_LE(first, MonotonicMs() - before + 0.01);
  DELAY(50);
  EXPECT_GE(TIMEREAD(), first + 50.0);

  DELAY(5);
  before = MonotonicMs();
  TIMEINIT();
  EXPECT_LE(TIMEREAD(), MonotonicMs() - before + 0.01) << "counted afresh";
  DELAY(0);
  DELAY(-3);
}

}  // namespace
