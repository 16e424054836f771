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

  // Clears the pty's exclusive flag when its holder is gone (a killed
  // panel); true when it did. The rule is base::ClearAbandonedExclusive's.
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
