// The programming sequences' clock when several boards share the
// processor (--all): every wait gives the processor up until it is over.
// The chip's waits are minimums (a page being written, RESET settling), so
// a wait that ends a little late is as good as an exact one, while thirty
// boards' waits spun out on the cores would keep their USB transfers and
// each other from running.
#pragma once

#include "isp/waits.h"

namespace cli {

class SleepingWaits final : public isp::Waits {
 public:
  void busyWait(double ms) override;
  void sleep(int ms) override { busyWait(ms); }
};

}  // namespace cli
