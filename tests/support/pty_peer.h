// One end of a pseudo-terminal, for tests: the far end of a COM port that the
// program under test opens through SERVA, or the terminal's end of the port a
// device offers. Every read waits for a count, a text, a quiet line or a
// period, and never past its deadline, so a test that goes wrong fails
// instead of hanging.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/com_mapping.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// The bytes as text, unchanged.
std::string Text(const Bytes& bytes);

class PtyPeer {
 public:
  using Duration = std::chrono::milliseconds;

  struct Options {
    // Keeps the slave open as well, as a device holds its port: the line
    // keeps its settings between the program's opens and never hangs up.
    bool holdSlave = false;
    // The line raw (no echo, no line editing) before anybody opens it.
    bool raw = false;
    // Counts the opens of the slave device, for opensSinceLastAsked().
    bool watchOpens = false;
  };

  // A new pseudo-terminal, this end its master. With a `comNumber` above 0,
  // SERVA_COMn names its slave for the peer's life.
  explicit PtyPeer(int comNumber = 0);
  PtyPeer(int comNumber, Options options);
  // The terminal's end of an existing pseudo-terminal: `slavePath` opened
  // raw at `baud`. Not ok() when it cannot be opened or when the line has no
  // such rate.
  PtyPeer(const std::string& slavePath, std::uint32_t baud);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ok() const { return ok_; }
  const std::string& slavePath() const { return slavePath_; }
  // The COM number mapped to the slave; 0 when none is.
  int comNumber() const { return mapping_ ? mapping_->comNumber() : 0; }
  // This end's descriptor (non-blocking), for a test that answers on the
  // line itself.
  int fd() const { return fd_; }

  // Writes all of it, waiting for room; false when the line is gone or took
  // nothing for half a minute (however long a large write takes as a whole).
  bool send(const Bytes& bytes);
  bool send(std::string_view text);

  // Up to `count` bytes, waiting at most `deadline` for all of them.
  Bytes readCount(std::size_t count, Duration deadline);
  std::optional<std::uint8_t> readByte(Duration deadline);
  // What arrives up to and including `text` (or the byte `last`); whatever
  // came by the deadline when it never does.
  Bytes readUntil(std::string_view text, Duration deadline);
  Bytes readUntil(std::uint8_t last, Duration deadline);
  // Whatever arrives during `period`.
  Bytes readFor(Duration period);
  // What arrives until the line stays quiet for `gap`, and no longer than
  // `deadline`.
  Bytes readUntilQuiet(Duration gap, Duration deadline = std::chrono::seconds(10));
  // Drops what arrived and was not read.
  void discardInput();

  // The line settings of the pseudo-terminal, from either end.
  std::optional<termios> lineSettings() const;
  // The line's speed code; B0 when it cannot be read.
  speed_t speed() const;
  bool setSpeed(speed_t code);
  // Raw with VMIN 0, as another program may leave a line: a read on the
  // slave returns at once, empty or not.
  bool setRawWithoutMinimum();

  // Opens of the slave device since the last call (Options::watchOpens).
  int opensSinceLastAsked();

  // Closes this end. Closing the master hangs the slave up, as unplugging an
  // adapter does.
  void hangUp();
  // True once nobody holds the slave open any more, waiting up to `wait`.
  bool waitForHangUp(Duration wait);

 private:
  using Clock = std::chrono::steady_clock;
  // Reads while `wanted` names how many more bytes to take at once (0 when
  // done), until `end`, or until the line was quiet for `gap`.
  Bytes readWhile(Clock::time_point end, std::optional<Duration> gap,
                  const std::function<std::size_t(const Bytes&)>& wanted);
  bool waitForInput(Clock::time_point until) const;

  bool ok_ = false;
  int fd_ = -1;
  int heldSlave_ = -1;
  int watch_ = -1;  // inotify descriptor watching the slave device
  std::string slavePath_;
  std::optional<ComMapping> mapping_;
};

}  // namespace test_support
