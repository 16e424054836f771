// The far end of a COM port for the panel's tests: a pseudo-terminal whose
// slave side is mapped to COMn through SERVA_COMn, so that the panel talks to
// it through the real serial-line library.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shell::testing {

class PtyPeer {
 public:
  // Maps COM`number` of this process to the new pseudo-terminal.
  explicit PtyPeer(int number);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ok() const { return master_ >= 0 && watch_ >= 0; }
  const std::string& slavePath() const { return slave_; }

  void send(const std::vector<std::uint8_t>& bytes);
  // Bytes the port sent, up to and including `sentinel`, waiting at most a
  // few seconds for it; whatever came by then if it never does.
  std::vector<std::uint8_t> receiveUntil(std::uint8_t sentinel);

  // The line speed the port set, as the peer sees it.
  speed_t speed() const;
  // Marks the line with a speed nobody here uses, to see whether a later
  // open applies its own.
  void markSpeed(speed_t marker);

  // Opens of the slave device since the last call.
  int opensSinceLastAsked();

 private:
  int master_ = -1;
  int watch_ = -1;  // inotify descriptor watching the slave device
  std::string slave_;
};

}  // namespace shell::testing
