// How long a test waits for a condition at most. Long enough for any machine,
// however loaded: a wait ends as soon as its condition holds, so only a
// failing test waits this long.
#pragma once

#include <chrono>

namespace test_support {

inline constexpr std::chrono::milliseconds kGenerousWait{60000};
// The same for Qt's waits, which count milliseconds in an int.
inline constexpr int kGenerousWaitMs = static_cast<int>(kGenerousWait.count());

}  // namespace test_support
