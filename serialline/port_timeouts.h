// Time-outs of one-byte transfers, in milliseconds on the monotonic clock.
#ifndef SERIALLINE_PORT_TIMEOUTS_H
#define SERIALLINE_PORT_TIMEOUTS_H

#include <algorithm>
#include <cstdint>

namespace serva {

// The time-out every OPENCOM sets.
inline constexpr std::int32_t kOpenTimeoutMs = 300;

// A one-byte read waits the constant t plus one byte's interval of 1 ms; a
// one-byte write waits t plus its multiplier of 10 ms per byte. A negative t
// counts as 0: the caller asked for no wait, not for a wait of weeks.
constexpr std::int64_t ReadTimeoutMs(std::int32_t t) {
  return std::max<std::int64_t>(t, 0) + 1;
}
constexpr std::int64_t WriteTimeoutMs(std::int32_t t) {
  return std::max<std::int64_t>(t, 0) + 10;
}

// Deadlines and what is left of them, in nanoseconds of the monotonic clock.
constexpr std::int64_t DeadlineNs(std::int64_t nowNs, std::int64_t timeoutMs) {
  return nowNs + timeoutMs * 1'000'000;
}
constexpr std::int64_t RemainingNs(std::int64_t deadlineNs, std::int64_t nowNs) {
  return std::max<std::int64_t>(deadlineNs - nowNs, 0);
}

}  // namespace serva

#endif
