// The COM port of `torvik terminal` and `torvik monitor`, over the same
// seam and with the same words as the window: opened at the chosen rate,
// watched, and, when its device goes away (a real board's FT232R serial
// port goes for every programming command), closed, waited for and opened
// again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serialline/mapped_com_port.h"
#include "shell/cli/console.h"
#include "shell/common/port_watch.h"

namespace cli {

class PortSession {
 public:
  // `remap`: run before each reopening, so that a board whose port moved (a
  // virtual board started anew) is found again; may be empty.
  PortSession(serva::MappedComPort& port, Console& console, int comNumber, std::uint32_t baud,
              std::function<void()> remap);
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  // Opens the port and empties what waited in it. False after the console
  // was told why, in the window's words ("Fehler: COM3: /dev/ttyUSB0 ist von
  // einem anderen Programm belegt").
  bool open();
  bool connected() const { return connected_; }
  int comNumber() const { return comNumber_; }
  const std::string& path() const { return watch_.path(); }

  // Appends the bytes that arrived; notices a port that went away (said
  // once) and reopens it once its device is back (said too).
  void receive(std::vector<std::uint8_t>& bytes);
  // Nothing goes out while the port is away.
  void send(std::uint8_t code);
  // Drops what arrived and was not yet received.
  void clearInput();

 private:
  bool openQuietly();
  void tryReopen();

  serva::MappedComPort& port_;
  Console& console_;
  int comNumber_;
  std::uint32_t baud_;
  std::function<void()> remap_;
  shell::PortWatch watch_;
  std::string lostPath_;
  bool connected_ = false;
  std::chrono::steady_clock::time_point nextTry_{};
};

// Writes to a descriptor (standard output) and remembers when it could not:
// a closed pipe or a full disk ends a monitor with status 1.
class OutputSink {
 public:
  explicit OutputSink(int fd) : fd_(fd) {}
  bool write(const std::string& text);
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

// "COM3: /dev/ttyUSB0, 9600 Baud": the port a command listens on.
std::string PortLine(const PortSession& session, std::uint32_t baud);

// "COM3: /dev/ttyUSB0 wieder verbunden".
std::string ReconnectedText(int comNumber, const std::string& path);

}  // namespace cli
