// A clock for the programming sequences in tests: every wait is recorded and
// returns at once, and the time it stood for is added up, so that a virtual
// board in the same process can be told that it passed (wallClock()). No
// test spins through the 50 ms holds of RESET or the pauses between pages.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "isp/waits.h"

namespace test_support {

class SteppedWaits final : public isp::Waits {
 public:
  enum class Kind { kBusy, kSleep };
  struct Wait {
    Kind kind;
    double ms;
    bool operator==(const Wait&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Wait& wait) {
      return out << (wait.kind == Kind::kBusy ? "busy " : "sleep ") << wait.ms << " ms";
    }
  };

  void busyWait(double ms) override { step({Kind::kBusy, ms}); }
  void sleep(int ms) override { step({Kind::kSleep, static_cast<double>(ms)}); }

  // Every wait the sequences asked for, in order.
  const std::vector<Wait>& waits() const { return waits_; }
  // Runs at each wait, once its time has been added: a test looks there at
  // what had reached the chip before it.
  std::function<void(const Wait&)> onWait;

  // The monotonic wall time plus every wait stepped over, in nanoseconds:
  // the clock a virtual board in this process judges the host's waits by
  // (VirtualBoard::setWallClock). It stays valid after this object is gone.
  std::function<std::int64_t()> wallClock() const {
    return [stepped = stepped_] {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() + stepped->load();
    };
  }

 private:
  void step(const Wait& wait) {
    waits_.push_back(wait);
    // As DELAY: a wait of 0, below 0 or not a number passes no time.
    if (std::isfinite(wait.ms) && wait.ms > 0) {
      stepped_->fetch_add(static_cast<std::int64_t>(wait.ms * 1e6));
    }
    if (onWait) onWait(wait);
  }

  std::vector<Wait> waits_;
  std::shared_ptr<std::atomic<std::int64_t>> stepped_ =
      std::make_shared<std::atomic<std::int64_t>>(0);
};

}  // namespace test_support
