// The FTDI chip's own serial port, as the virtual board offers it: a
// pseudo-terminal whose slave side is the COM port the board tool opens.
#pragma once

#include <cstdint>
#include <string>

namespace vboard::device {

class PtyPort {
 public:
  PtyPort() = default;
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Creates the pair. False with `error` set when the system has no ptys left.
  bool open(std::string* error);

  const std::string& slavePath() const { return slavePath_; }
  // Non-blocking master: bytes written here arrive at the terminal.
  int masterFd() const { return masterFd_; }

  // The rate the terminal last set on the port (termios), in baud; 0 when
  // it is one that has no number (B0) or cannot be read.
  std::uint32_t terminalRate() const;

  // Clears the pty's exclusive flag when its holder is gone (a killed
  // terminal); true when it did. The rule is base::ClearAbandonedExclusive's.
  bool clearAbandonedExclusive();

  // Hands bytes to the terminal. When nobody reads and the line's buffer is
  // full, the rest is lost, as on a serial line with no one listening.
  void send(const std::uint8_t* data, std::size_t count);

 private:
  int masterFd_ = -1;
  // The device keeps the slave open itself: with no opener the master
  // reports a hang-up on every poll, and the terminal's settings would be
  // reset each time it closes the port.
  int slaveFd_ = -1;
  std::string slavePath_;
};

}  // namespace vboard::device
