// telma1 itself, run as a user would run it, offscreen, with COM1 mapped to a
// pseudo-terminal: it finds libSERVA.so beside itself in the build tree and
// in the installed library folder with no setting, and never in the folder
// it was started from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_peer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class Program : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/iopanel-program-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    scratch_ = name;
    ASSERT_TRUE(com1_.ok());
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(scratch_);
  }

  // Starts the program in `folder` with only COM1 mapped, from `start_in`.
  void Start(const fs::path& program, const fs::path& start_in) {
    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen", "SERVA_COM1=" + com1_.slavePath(),
        "SERVA_COM2=" + (scratch_ / "absent").string(), "HOME=" + scratch_.string()};
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, start_in.c_str());
    ASSERT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The first bytes of the first poll: outputs, then the first analog command.
  std::vector<int> FirstPollBytes(int wait_ms) {
    const test_support::Bytes got = com1_.readCount(3, std::chrono::milliseconds(wait_ms));
    return std::vector<int>(got.begin(), got.end());
  }

  const std::vector<int> poll_start_{0x10, 0x00, 0x38};
  fs::path scratch_;
  test_support::PtyPeer com1_{0, {.raw = true}};
  pid_t pid_ = -1;
};

TEST_F(Program, FindsTheLibraryBesideItselfInTheBuildTree) {
  Start(TELMA1_PROGRAM, scratch_);
  EXPECT_EQ(FirstPollBytes(15000), poll_start_);
}

TEST_F(Program, FindsTheLibraryInTheInstalledLibraryFolder) {
  const fs::path bin = scratch_ / "bin";
  const fs::path lib = scratch_ / INSTALL_LIBDIR;
  fs::create_directories(bin);
  fs::create_directories(lib);
  fs::copy_file(TELMA1_PROGRAM, bin / "telma1");
  fs::copy_file(SERVA_LIBRARY, lib / "libSERVA.so");

  Start(bin / "telma1", scratch_);
  EXPECT_EQ(FirstPollBytes(15000), poll_start_);
}

TEST_F(Program, NeverTakesALibraryFromTheFolderItWasStartedIn) {
  const fs::path bin = scratch_ / "bin";
  const fs::path planted = scratch_ / "elsewhere";
  fs::create_directories(bin);
  fs::create_directories(planted);
  fs::copy_file(TELMA1_PROGRAM, bin / "telma1");
  fs::copy_file(SERVA_LIBRARY, planted / "libSERVA.so");

  Start(bin / "telma1", planted);
  // A loaded library would have polled COM1 by now; the program waits at
  // its error box instead.
  EXPECT_EQ(FirstPollBytes(3000), std::vector<int>{});
  int status = 0;
  EXPECT_EQ(waitpid(pid_, &status, WNOHANG), 0) << "the program ended without its error box";
}

struct PanelEnd {
  bool exited = false;
  int status = -1;
  std::string said;  // stderr
};

// telma1 started without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, with
// `extra` ("NAME=value") in their place when given.
PanelEnd RunPanelWithoutDisplay(const char* extra) {
  PanelEnd end;
  int err[2];
  if (pipe(err) != 0) return end;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name(*entry, std::strcspn(*entry, "="));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM")
      envp.push_back(*entry);
  }
  std::string added = extra != nullptr ? extra : "";
  if (!added.empty()) envp.push_back(added.data());
  envp.push_back(nullptr);
  std::string path = TELMA1_PROGRAM;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  if (spawned != 0) {
    close(err[0]);
    return end;
  }
  char c = 0;
  while (read(err[0], &c, 1) == 1) end.said.push_back(c);
  close(err[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return end;
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : -1;
  return end;
}

// Started where there is no display, the panel says so in one line and
// ends with 1 instead of aborting inside Qt.
TEST(PanelProgram, WithoutADisplaySaysSoAndEndsWithOne) {
  const PanelEnd end = RunPanelWithoutDisplay(nullptr);
  ASSERT_TRUE(end.exited) << end.said;
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.said, "telma1: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer)\n");
}

// A display that is named but will not open (an X server that is gone): Qt's
// lines say why, and the panel ends with 1 as well, not with Qt's abort.
TEST(PanelProgram, ADisplayThatWillNotOpenEndsWithOne) {
  for (const char* named : {"DISPLAY=:4711", "QT_QPA_PLATFORM=no-such-platform"}) {
    const PanelEnd end = RunPanelWithoutDisplay(named);
    ASSERT_TRUE(end.exited) << named << ": " << end.said;
    EXPECT_EQ(end.status, 1) << named;
    EXPECT_NE(end.said.find("failed to start"), std::string::npos) << end.said;
  }
}

// telma-device as the try-out script runs it: the terminal's path on the
// first line, answers on that terminal, a clean end on SIGTERM.
TEST(DeviceProgram, NamesItsTerminalAnswersAndStopsOnRequest) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = TELMA_DEVICE_PROGRAM;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string terminal;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') terminal.push_back(c);
  close(out[0]);
  ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;

  const int port = open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(port, 0);
  termios settings{};
  tcgetattr(port, &settings);
  cfmakeraw(&settings);
  tcsetattr(port, TCSANOW, &settings);
  const unsigned char ask[] = {0x10, 0x5A, 0x3B};
  ASSERT_EQ(write(port, ask, sizeof ask), static_cast<ssize_t>(sizeof ask));
  pollfd watch{port, POLLIN, 0};
  ASSERT_EQ(poll(&watch, 1, 5000), 1);
  unsigned char high = 0xFF;
  ASSERT_EQ(read(port, &high, 1), 1);
  EXPECT_LE(high, 3);  // the high part of a 10-bit value
  close(port);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
