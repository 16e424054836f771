// A virtual board and its socket server on a thread of their own, as the
// device process holds them, for tests and benchmarks of the socket driver.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "virtualboard/device/driver_server.h"
#include "virtualboard/virtual_board.h"

namespace device_test {

// A board and its server on a thread of their own, as in the device process.
class ServedBoard {
 public:
  explicit ServedBoard(const std::filesystem::path& socketPath,
                       const std::filesystem::path& nvmFolder)
      : board_(nvmFolder),
        server_(std::make_unique<vboard::device::DriverServer>(board_.driver())) {
    listening_ = server_->listen(socketPath, &error_);
    if (!listening_ || ::pipe(stop_) != 0) {
      listening_ = false;
      return;
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~ServedBoard() { shutDown(); }

  // The device goes away: its socket closes and disappears.
  void shutDown() {
    if (!thread_.joinable()) return;
    char byte = 0;
    while (::write(stop_[1], &byte, 1) != 1) {
    }
    thread_.join();
    server_.reset();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  bool listening() const { return listening_; }
  const std::string& error() const { return error_; }
  vboard::VirtualBoard& board() { return board_; }

 private:
  void serve() {
    for (;;) {
      pollfd fds[3] = {{stop_[0], POLLIN, 0},
                       {server_->listenFd(), POLLIN, 0},
                       {server_->clientFd(), POLLIN, 0}};
      if (::poll(fds, server_->clientFd() >= 0 ? 3 : 2, -1) < 0) continue;
      if (fds[0].revents != 0) return;
      if (server_->clientFd() >= 0 && fds[2].revents != 0) server_->serveClient();
      if (fds[1].revents & POLLIN) server_->acceptClient();
    }
  }

  vboard::VirtualBoard board_;
  std::unique_ptr<vboard::device::DriverServer> server_;
  bool listening_ = false;
  std::string error_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace device_test
