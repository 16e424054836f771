// A device process, started for one test: the virtual board with its own
// runtime and board folders (taken from this process's environment), or
// telma-device.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace test_support {

class DeviceProcess {
 public:
  // Starts `executable` with `args` and waits for its first line, the path
  // of its port after `portPrefix` ("COM port: <path>" from the virtual
  // board, the bare path from telma-device).
  explicit DeviceProcess(const std::string& executable,
                         const std::string& portPrefix = "COM port: ",
                         const std::vector<std::string>& args = {});
  ~DeviceProcess();
  DeviceProcess(const DeviceProcess&) = delete;
  DeviceProcess& operator=(const DeviceProcess&) = delete;

  bool started() const { return !comPort_.empty(); }
  const std::string& comPort() const { return comPort_; }

  // SIGTERM, as from the launcher or Ctrl+C; returns the wait status, or -1
  // when no process was running.
  int stop();
  // The same, but waiting at most `limit`: a device still running then is
  // killed, and the result is -1, as it is when no process was running.
  int stop(std::chrono::milliseconds limit);
  // SIGKILL: no chance to clean up.
  void kill();
  // Any other signal, such as SIGSTOP and SIGCONT: the device goes on
  // running (or not) as the signal says.
  void signal(int signo);

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string comPort_;
};

}  // namespace test_support
