// The COM port of `torvik terminal` and `torvik monitor`, over the same
// seam and with the same words as the window: opened at the chosen rate,
// watched, and, when its device goes away (a real board's FT232R serial
// port goes for every programming command), closed, waited for and opened
// again, but only once what its COM number names is the same port again
// (port_origin.h); anything else there is said once and left alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serialline/mapped_com_port.h"
#include "shell/cli/console.h"
#include "shell/cli/port_origin.h"
#include "shell/common/port_watch.h"

namespace cli {

class PortSession {
 public:
  // `reopening`: asked before each reopening whether the port is there and
  // the same (it maps a board's port that moved, a virtual board started
  // anew); empty: whatever COMn names, once it is there.
  PortSession(serva::MappedComPort& port, Console& console, int comNumber, std::uint32_t baud,
              std::function<Reopening()> reopening);
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  // Opens the port and empties what waited in it. False after the console
  // was told why, in the window's words ("Fehler: COM3: /dev/ttyUSB0 ist von
  // einem anderen Programm belegt").
  bool open();
  bool connected() const { return connected_; }
  // The port cannot come back: the virtual board does not say where it is
  // (the console was told). The command ends with 1.
  bool failed() const { return failed_; }
  int comNumber() const { return comNumber_; }
  const std::string& path() const { return watch_.path(); }

  // Appends the bytes that arrived; notices a port that went away (said
  // once) and reopens it once the same port is back (said too).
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
  std::function<Reopening()> reopening_;
  shell::PortWatch watch_;
  std::string notTheSameSaid_;  // the path last said not to be the port
  bool connected_ = false;
  bool failed_ = false;
  std::chrono::steady_clock::time_point nextTry_{};
};

// "COM3: /dev/ttyUSB0, 9600 Baud": the port a command listens on.
std::string PortLine(const PortSession& session, std::uint32_t baud);

// "COM3: /dev/ttyUSB0 wieder verbunden".
std::string ReconnectedText(int comNumber, const std::string& path);

}  // namespace cli
