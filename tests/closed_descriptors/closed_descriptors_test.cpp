// Each program started with descriptors 0, 1 and 2 closed, as `2>&-` in a
// script or a careless parent leaves them. The first file, pseudo-terminal or
// socket a program opens would take the lowest free number, and the
// program's own lines would then land in it. Judged by what reached the file
// and by where a running program's descriptors 0 to 2 point.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/device_process.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Closed = std::set<int>;

// Starts `executable` in `folder` with the descriptors in `closed` closed;
// the others are this process's, but stderr goes to `stderrFile` when one is
// named (and 2 is not closed).
pid_t StartClosed(const std::string& executable, const std::vector<std::string>& args,
                  const Closed& closed, const fs::path& folder, const fs::path& stderrFile = {}) {
  std::vector<std::string> words{executable};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string where = folder.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    if (!stderrFile.empty()) {
      const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, STDERR_FILENO) != STDERR_FILENO) ::_exit(126);
      ::close(err);
    }
    for (int fd : closed) ::close(fd);
    // Nothing of this process's (a pseudo-terminal, a pipe) may pass for
    // what the program opened itself.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status, or -1 when the program did not end by itself in time.
int WaitForExit(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LinkOf(pid_t pid, int fd) {
  std::error_code error;
  const fs::path target =
      fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? std::string("(closed)") : target.string();
}

// Waits until one of the program's descriptors points at something whose
// name contains `opened` (its port, its socket): by then it has made its
// start. False when that never happens.
bool WaitUntilOpened(pid_t pid, const std::string& executable, const std::string& opened) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const fs::path proc = "/proc/" + std::to_string(pid);
  const fs::path fds = proc / "fd";
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    // Until the exec, the descriptors are still the fork's.
    if (fs::read_symlink(proc / "exe", error) != fs::path(executable)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      std::error_code ignored;
      if (fs::read_symlink(entry.path(), ignored).string().find(opened) != std::string::npos)
        return true;
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ClosedDescriptors : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", board_.path().c_str(), 1);
    ::setenv("TORVIK_FTDI", "virtual", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder files_;
};

// The whole flash goes into the file, and the progress and result lines go
// nowhere: none of them is in the file.
TEST_F(ClosedDescriptors, ReadWritesOnlyTheHexRecordsIntoItsFile) {
  test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
  ASSERT_TRUE(device.started());
  const fs::path firmware = files_.path() / "firmware.hex";
  std::ofstream(firmware) << isp_test::DataRecord(0x0000, isp_test::Bytes(16, 0x10)) << "\n"
                          << isp_test::kEndRecord << "\n";
  ASSERT_EQ(WaitForExit(StartClosed(TORVIK_EXE, {"flash", firmware.string()}, {}, files_.path())),
            0);
  for (const Closed& closed : {Closed{2}, Closed{1, 2}, Closed{0, 1, 2}}) {
    const fs::path saved = files_.path() / ("saved" + std::to_string(closed.size()) + ".hex");
    const pid_t pid = StartClosed(TORVIK_EXE, {"read", saved.string()}, closed, files_.path());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0) << closed.size() << " closed";
    const std::string text = ReadText(saved);
    EXPECT_EQ(text.find(isp_test::DataRecord(0x0000, isp_test::Bytes(16, 0x10))), 0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find(isp_test::kEndRecord), std::string::npos);
    std::size_t start = 0;
    while (start < text.size()) {
      ASSERT_EQ(text[start], ':') << "a line that is no HEX record at byte " << start << ": "
                                  << text.substr(start, 80);
      start = text.find('\n', start);
      if (start == std::string::npos) break;
      ++start;
    }
  }
}

// A program whose product is text (the version and the help on stdout, the
// lines of list, info and fuses --explain, which come on stderr as every line of the
// tool's, the table of serva-ports) has failed when that stream was closed: /dev/null
// stands in for it, and what it was asked for reaches nobody. It says so on
// stderr, where it can. A closed stream it was not asked for is no failure.
TEST_F(ClosedDescriptors, TextThatReachesNobodyFailsTheProgramThatWasAskedForIt) {
  struct Row {
    const char* executable;
    std::vector<std::string> args;
    Closed closed;
    int status;
    std::string said;  // on stderr, when it is open
  };
  const std::string unwritten = "torvik: stdout kann nicht geschrieben werden";
  const Row rows[] = {
      {TORVIK_EXE, {"--version"}, {1}, 1, unwritten},
      {TORVIK_EXE, {"--help"}, {1}, 1, unwritten},
      {TORVIK_EXE, {"--version"}, {0}, 0, ""},
      {TORVIK_EXE, {"list"}, {2}, 1, ""},
      {TORVIK_EXE, {"info"}, {2}, 1, ""},
      {TORVIK_EXE, {"fuses", "--explain", "0xE1", "0x99"}, {2}, 1, ""},
      {TORVIK_EXE, {"fuses", "--explain", "0xE1", "0x99"}, {0, 1}, 0, "Für dieses Board geeignet"},
      {TORVIK_EXE, {"list"}, {0, 1}, 0, "kein FT232R gefunden"},
      {SERVA_PORTS_EXE,
       {},
       {1},
       1,
       "serva-ports: die Tabelle lässt sich nicht schreiben: stdout ist geschlossen"},
      {SERVA_PORTS_EXE, {}, {0, 1, 2}, 1, ""},
      {SERVA_PORTS_EXE, {}, {0, 2}, 0, ""},
  };
  const fs::path err = files_.path() / "stderr.txt";
  for (const Row& row : rows) {
    std::string what = fs::path(row.executable).filename().string();
    for (const std::string& arg : row.args) what += " " + arg;
    for (int fd : row.closed) what += " " + std::to_string(fd) + ">&-";
    const pid_t pid = StartClosed(row.executable, row.args, row.closed, files_.path(),
                                  row.closed.count(2) != 0 ? fs::path() : err);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), row.status) << what;
    if (!row.said.empty()) {
      EXPECT_NE(ReadText(err).find(row.said), std::string::npos) << what;
    }
  }
}

// monitor's product is what arrives: with stdout closed, the first text
// that comes ends it with 1, as a reader that went away does.
TEST_F(ClosedDescriptors, MonitorWithItsOutputClosedFailsOnceTextComes) {
  test_support::PtyPeer::Options options;
  options.holdSlave = true;
  test_support::PtyPeer line(7, options);
  ASSERT_TRUE(line.ok());
  const fs::path err = files_.path() / "stderr.txt";
  const pid_t pid =
      StartClosed(TORVIK_EXE, {"monitor", "COM7", "--for", "600"}, {1}, files_.path(), err);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilOpened(pid, TORVIK_EXE, line.slavePath()));
  ASSERT_TRUE(line.send(std::string("Hallo\r\n")));
  EXPECT_EQ(WaitForExit(pid), 1);
  EXPECT_NE(ReadText(err).find("Fehler: die Ausgabe lässt sich nicht schreiben"), std::string::npos)
      << ReadText(err);
}

// The programs that run on: once each has opened its port or socket, its
// descriptors 0 to 2 are /dev/null, so nothing it writes to stdout or stderr
// reaches the line, the socket or a file.
struct Running {
  const char* name;
  const char* executable;
  const char* opened;  // part of the name of what it opens at its start
};

void PrintTo(const Running& running, std::ostream* out) {
  *out << running.name;
}

class RunningProgram : public ClosedDescriptors, public testing::WithParamInterface<Running> {};

TEST_P(RunningProgram, HasDevNullOnTheClosedDescriptors) {
  // telma1 opens this pseudo-terminal as COM1; COM2 is left without a device.
  test_support::PtyPeer com1(1);
  ASSERT_TRUE(com1.ok());
  ::setenv("SERVA_COM2", (files_.path() / "absent").c_str(), 1);
  const std::string opened =
      std::string(GetParam().opened) == "COM1" ? com1.slavePath() : std::string(GetParam().opened);
  const pid_t pid = StartClosed(GetParam().executable, {}, {0, 1, 2}, files_.path());
  ASSERT_GT(pid, 0);
  const bool started = WaitUntilOpened(pid, GetParam().executable, opened);
  std::vector<std::string> links;
  for (int fd = 0; fd <= 2; ++fd) links.push_back(LinkOf(pid, fd));
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::unsetenv("SERVA_COM2");
  ASSERT_TRUE(started) << "never opened " << opened;
  EXPECT_EQ(links, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

INSTANTIATE_TEST_SUITE_P(Programs, RunningProgram,
                         testing::Values(Running{"TelmaDevice", TELMA_DEVICE_EXE, "/dev/ptmx"},
                                         Running{"VirtualBoard", VIRTUAL_BOARD_EXE, "socket:"},
                                         Running{"Telma1", TELMA1_EXE, "COM1"},
                                         Running{"TorvikWindow", TORVIK_EXE, "anon_inode:"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
