// The virtual-board device process, started for one test with its own
// runtime and board folders (taken from this process's environment).
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class DeviceProcess {
 public:
  // Starts `executable` and waits for its first line, "COM port: <path>".
  explicit DeviceProcess(const std::string& executable);
  ~DeviceProcess();
  DeviceProcess(const DeviceProcess&) = delete;
  DeviceProcess& operator=(const DeviceProcess&) = delete;

  bool started() const { return !comPort_.empty(); }
  const std::string& comPort() const { return comPort_; }

  // SIGTERM, as from the launcher or Ctrl+C; returns the wait status, or -1
  // when no process was running.
  int stop();
  // SIGKILL: no chance to clean up.
  void kill();

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string comPort_;
};

}  // namespace test_support
