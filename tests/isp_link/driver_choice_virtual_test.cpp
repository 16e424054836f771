// TORVIK_FTDI=virtual: with no override installed, the link reaches a virtual
// board served on the socket of the device process, here served by a thread
// of the test over a private runtime folder.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "ftdi/remote/remote_socket_path.h"
#include "isp/fuse_presets.h"
#include "serialline/serva.h"
#include "tests/isp_link/link_test_support.h"
#include "virtualboard/device/driver_server.h"

namespace {

class ServedBoard {
 public:
  explicit ServedBoard(const std::filesystem::path& nvmFolder)
      : board(nvmFolder), server_(board.driver()) {}
  ~ServedBoard() { stop(); }

  bool start(std::string* error) {
    if (!server_.listen(ftdi::remote::SocketPath(), error)) return false;
    thread_ = std::thread([this] {
      while (!stopping_) {
        pollfd fds[2] = {{server_.listenFd(), POLLIN, 0}, {server_.clientFd(), POLLIN, 0}};
        int n = ::poll(fds, server_.clientFd() >= 0 ? 2 : 1, 20);
        if (n <= 0) continue;
        if (server_.clientFd() >= 0 && fds[1].revents != 0) server_.serveClient();
        if (fds[0].revents & POLLIN) server_.acceptClient();
      }
    });
    return true;
  }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  vboard::VirtualBoard board;

 private:
  vboard::device::DriverServer server_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

TEST(VirtualDriverChoice, AFuseCommandReachesTheServedBoard) {
  isp_test::TempFolder runtime;
  isp_test::TempFolder nvm;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("TORVIK_FTDI", "virtual", 1);
  TIMEINIT();
  isp_test::LinkSession session;
  ServedBoard served(nvm.path());
  std::string error;
  ASSERT_TRUE(served.start(&error)) << error;

  bool written = isp::WriteFuses(session.programmer(), isp::kPresetInternal8MHz);
  served.stop();

  EXPECT_TRUE(written);
  EXPECT_TRUE(session.window().errorBoxes.empty());
  EXPECT_EQ(served.board.fuseHigh(), 0xDF);
  EXPECT_EQ(served.board.fuseLow(), 0xA4);
}

}  // namespace
