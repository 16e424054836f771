// A virtual board and its socket server on a thread of their own, as the
// device process holds them, for tests and benchmarks of the socket driver.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "virtualboard/device/driver_server.h"
#include "virtualboard/virtual_board.h"

namespace test_support {

class ServedBoard {
 public:
  // Keeps the board's flash and fuses in `nvmFolder` and serves it on
  // `socketPath` until shutDown() or the end of the object; tells a client
  // that asks that its serial port is `serialPortPath` (none when empty).
  // The server judges its time limits on `now` (the monotonic clock unless
  // a test steps one of its own).
  ServedBoard(const std::filesystem::path& socketPath, const std::filesystem::path& nvmFolder,
              const std::string& serialPortPath = {},
              vboard::device::DriverServer::Now now = vboard::device::DriverServer::Clock::now)
      : board_(nvmFolder),
        server_(std::make_unique<vboard::device::DriverServer>(board_, std::move(now))) {
    server_->setSerialPortPath(serialPortPath);
    listening_ = server_->listen(socketPath, &error_);
    if (!listening_ || ::pipe2(stop_, O_CLOEXEC) != 0) {
      listening_ = false;
      return;
    }
    thread_ = std::thread([this] { server_->serveUntil(stop_[0], &error_); });
  }
  ~ServedBoard() { shutDown(); }
  ServedBoard(const ServedBoard&) = delete;
  ServedBoard& operator=(const ServedBoard&) = delete;

  // The device goes away: its socket closes and disappears. The board stays,
  // to be looked at without a client racing the test.
  void shutDown() {
    if (!thread_.joinable()) return;
    const char byte = 0;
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
  vboard::VirtualBoard board_;
  std::unique_ptr<vboard::device::DriverServer> server_;
  bool listening_ = false;
  std::string error_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace test_support
