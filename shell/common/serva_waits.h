// The programming commands' clock in the board tool, window and command line
// alike: SERVA's DELAY for the busy waits, a real sleep for the pauses.
#pragma once

#include "isp/waits.h"

namespace shell {

class ServaWaits final : public isp::Waits {
 public:
  void busyWait(double ms) override;
  void sleep(int ms) override;
};

}  // namespace shell
