// A socket where the virtual board's device listens that takes every
// connection and answers none, as a hung device does; and a wait for a
// tool to have asked it.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace cli_test {

class SilentDevice {
 public:
  // The socket the tool looks for with XDG_RUNTIME_DIR=`runtime`.
  explicit SilentDevice(const std::filesystem::path& runtime) {
    const std::filesystem::path folder = runtime / "torvik";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    path_ = folder / "virtual-board.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    // The kernel completes each connection into the backlog: taken, never
    // answered.
    ok_ = fd_ >= 0 &&
          ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_, 64) == 0;
  }
  ~SilentDevice() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  SilentDevice(const SilentDevice&) = delete;
  SilentDevice& operator=(const SilentDevice&) = delete;

  bool ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool ok_ = false;
};

// True once process `pid` holds a socket (it is asking the device), within
// a minute.
inline bool HoldsASocketSoon(int pid) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code ignored;
      if (std::filesystem::read_symlink(entry.path(), ignored).string().rfind("socket:", 0) == 0) {
        return true;
      }
    }
    if (error) return false;  // it has ended
    std::this_thread::yield();
  }
  return false;
}

}  // namespace cli_test
