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
  // Where the device runs. In the test's process group, a Ctrl+C on the
  // test ends it too. A device a test means to stop (SIGSTOP) needs a group
  // of its own: the kernel sends SIGHUP and SIGCONT to every process of a
  // group that becomes orphaned while one of them is stopped (a job whose
  // shell went away, as when a suite was started in the background of a
  // shell that has ended), and the device takes that SIGHUP as the end of
  // its session. Its own group is not orphaned while the test, its parent,
  // runs in the same session.
  enum class Group { kTheTests, kItsOwn };

  // Starts `executable` with `args` and waits for its first line, the path
  // of its port after `portPrefix` ("COM port: <path>" from the virtual
  // board, the bare path from telma-device).
  explicit DeviceProcess(const std::string& executable,
                         const std::string& portPrefix = "COM port: ",
                         const std::vector<std::string>& args = {}, Group group = Group::kTheTests);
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
