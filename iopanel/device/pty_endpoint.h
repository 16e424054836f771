// The device's end of a pseudo-terminal: the panel opens the slave end as
// its serial port.
#ifndef IOPANEL_DEVICE_PTY_ENDPOINT_H
#define IOPANEL_DEVICE_PTY_ENDPOINT_H

#include <string>

namespace iopanel {

class PtyEndpoint {
 public:
  PtyEndpoint() = default;
  ~PtyEndpoint();
  PtyEndpoint(const PtyEndpoint&) = delete;
  PtyEndpoint& operator=(const PtyEndpoint&) = delete;

  // Opens a raw pseudo-terminal; false with `error` (when given) set when
  // that fails.
  bool open(std::string* error);

  // Clears the pty's exclusive flag when its holder is gone; true when it
  // did. The kernel keeps the flag (TIOCEXCL) after the program that set it
  // has ended, killed before it could clear it, and from then on refuses
  // every open but root's, and SERVA refuses root too, for as long as the
  // pty lives. Only a holder of a descriptor can clear it, as this device
  // is. SERVA always takes an flock with the flag, so a flag that is set
  // while nobody holds the flock has no live holder. A program that sets the
  // flag without an flock loses it here: that is the price of a port that
  // comes back after a killed panel. Called a few times a second.
  bool clearAbandonedExclusive();

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  // Held open so that the master end never sees a hang-up between two runs
  // of the panel; nothing reads from it.
  int slaveKeeper_ = -1;
  std::string slavePath_;
};

}  // namespace iopanel

#endif
