// serva-hello, the example of a program of one's own, run as a separate
// process against a pseudo-terminal: the library is found by name through
// LD_LIBRARY_PATH only, the port through SERVA_COMn only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/pseudo_terminal.h"
#include "tests/support/temp_folder.h"

namespace {

// The device's end of a pseudo-terminal; the example opens the other end.
class DeviceEnd {
 public:
  DeviceEnd() { master_ = base::OpenPseudoTerminal(O_CLOEXEC, &path_); }
  ~DeviceEnd() {
    if (master_ >= 0) close(master_);
  }
  DeviceEnd(const DeviceEnd&) = delete;
  DeviceEnd& operator=(const DeviceEnd&) = delete;

  const std::string& path() const { return path_; }

  // What the example sent, up to and with its carriage return; empty when
  // nothing came within five seconds.
  std::string ReceiveLine() const {
    std::string line;
    while (line.empty() || line.back() != '\r') {
      pollfd entry{master_, POLLIN, 0};
      char byte = 0;
      if (poll(&entry, 1, 5000) != 1 || read(master_, &byte, 1) != 1) return {};
      line += byte;
    }
    return line;
  }

  void Send(const std::string& text) const {
    ASSERT_EQ(write(master_, text.data(), text.size()), ssize_t(text.size()));
  }

  // The line settings the example's port left on the pseudo-terminal.
  termios Settings() const {
    termios line{};
    tcgetattr(master_, &line);
    return line;
  }

 private:
  int master_ = -1;
  std::string path_;
};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts serva-hello with exactly this environment; finish() waits for it.
class Example {
 public:
  Example(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<std::string> argv = {SERVA_HELLO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    outPath_ = folder_.path() / "out";
    errPath_ = folder_.path() / "err";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&pid_, SERVA_HELLO_PROGRAM, &files, nullptr, args.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }

  Outcome finish() {
    Outcome run;
    if (pid_ < 0) return run;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Text(outPath_);
    run.err = Text(errPath_);
    return run;
  }

  ~Example() { finish(); }

 private:
  static std::string Text(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  test_support::TempFolder folder_{"serva-hello"};
  std::filesystem::path outPath_, errPath_;
  pid_t pid_ = -1;
};

class ServaHello : public ::testing::Test {
 protected:
  // No ports.conf and no automatic device can stand in for the mapped one.
  std::vector<std::string> Environment(const std::string& comVariable) const {
    return {"LD_LIBRARY_PATH=" SERVA_LIBRARY_DIR, "HOME=" + home_.path().string(),
            "XDG_CONFIG_HOME=" + home_.path().string(), comVariable};
  }

  test_support::TempFolder home_{"serva-hello-home"};
};

TEST_F(ServaHello, SendsItsTextAndPrintsTheDevicesReply) {
  DeviceEnd device;
  ASSERT_FALSE(device.path().empty());
  Example example({}, Environment("SERVA_COM1=" + device.path()));

  EXPECT_EQ(device.ReceiveLine(), "Hallo\r");
  termios line = device.Settings();
  EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << "the port is not raw";
  device.Send("Guten Tag\r");

  Outcome run = example.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Guten Tag\n");
}

TEST_F(ServaHello, ASilentDeviceEndsItWithStatusOne) {
  DeviceEnd device;
  ASSERT_FALSE(device.path().empty());
  Example example({"COM2:19200,N,8,1", "ping"}, Environment("SERVA_COM2=" + device.path()));

  EXPECT_EQ(device.ReceiveLine(), "ping\r");
  Outcome run = example.finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no reply"), std::string::npos) << run.err;
}

// A port that maps to nothing openable: a missing device, a plain file.
TEST_F(ServaHello, APortThatCannotBeOpenedIsToldAndEndsWithStatusOne) {
  std::filesystem::path plainFile = home_.path() / "not-a-device";
  std::ofstream(plainFile) << "x";
  for (const std::filesystem::path& target : {home_.path() / "missing", plainFile}) {
    Example example({"COM7:9600,N,8,1"}, Environment("SERVA_COM7=" + target.string()));
    Outcome run = example.finish();
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_NE(run.err.find("cannot open COM7:9600,N,8,1"), std::string::npos) << run.err;
  }
  std::ifstream file(plainFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "x")
      << "the plain file was written to";
}

}  // namespace
