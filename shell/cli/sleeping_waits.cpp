#include "shell/cli/sleeping_waits.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace cli {

void SleepingWaits::busyWait(double ms) {
  // NaN, negative and endless waits end at once, as SERVA's DELAY ends them.
  if (!(ms > 0) || !std::isfinite(ms) || ms > 1e9) return;
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  const long long nanos = static_cast<long long>(std::ceil(ms * 1e6));
  end.tv_sec += static_cast<time_t>(nanos / 1000000000);
  end.tv_nsec += static_cast<long>(nanos % 1000000000);
  if (end.tv_nsec >= 1000000000) {
    end.tv_nsec -= 1000000000;
    ++end.tv_sec;
  }
  // A signal's handler (a stop signal) wakes the sleep early; the wait
  // still lasts its whole time.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
  }
}

}  // namespace cli
