#include "serialline/precision_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <limits>

#include "tests/support/child_process.h"

namespace serva {
namespace {

// A counter that moves on by a fixed step at every reading, so that the
// number of readings a wait takes is exact.
struct SteppingCounter {
  static inline std::int64_t rate = 1000;
  static inline std::int64_t now = 0;
  static inline std::int64_t step = 1;
  static inline int readings = 0;

  static TickCounter Make(std::int64_t ticksPerSecond, std::int64_t start,
                          std::int64_t ticksPerReading) {
    rate = ticksPerSecond;
    now = start;
    step = ticksPerReading;
    readings = 0;
    return {[] { return rate; },
            [] {
              ++readings;
              return now += step;
            }};
  }
};

TEST(PrecisionClock, TheTickLengthIsTheCountersOwnFromTheStart) {
  PrecisionClock clock(SteppingCounter::Make(1'000'000'000, 5'000'000'000, 0));
  EXPECT_DOUBLE_EQ(clock.MsPerTick, 1e-6);
  EXPECT_EQ(clock.ReferenceTicks, 0);
  EXPECT_DOUBLE_EQ(clock.read(), 5000.0) << "ms since the counter's own origin";
}

TEST(PrecisionClock, InitMovesTheReferenceToNowAndTakesTheRateAfresh) {
  PrecisionClock clock(SteppingCounter::Make(1000, 70'000, 0));
  SteppingCounter::rate = 4000;
  clock.init();
  EXPECT_DOUBLE_EQ(clock.MsPerTick, 0.25);
  EXPECT_EQ(clock.ReferenceTicks, 70'000);
  EXPECT_DOUBLE_EQ(clock.read(), 0.0);
  SteppingCounter::now += 400;
  EXPECT_DOUBLE_EQ(clock.read(), 100.0);

  SteppingCounter::now += 1000;
  clock.init();
  EXPECT_DOUBLE_EQ(clock.read(), 0.0);
}

TEST(PrecisionClock, ACounterWithNoRateKeepsTheTickLengthItHad) {
  PrecisionClock clock(SteppingCounter::Make(2000, 0, 0));
  SteppingCounter::rate = 0;
  SteppingCounter::now = 900;
  clock.init();
  EXPECT_DOUBLE_EQ(clock.MsPerTick, 0.5);
  EXPECT_EQ(clock.ReferenceTicks, 900);

  PrecisionClock noCounter(SteppingCounter::Make(0, 0, 0));
  EXPECT_GT(noCounter.MsPerTick, 0.0);
}

TEST(PrecisionClock, DelayOfZeroOrLessReadsTheClockTwice) {
  for (double ms : {0.0, -5.0, -1e300}) {
    PrecisionClock clock(SteppingCounter::Make(1000, 0, 1));
    clock.delay(ms);
    EXPECT_EQ(SteppingCounter::readings, 2) << ms;
  }
}

TEST(PrecisionClock, DelayReturnsAtTheFirstReadingThatReachesTheEnd) {
  const std::pair<double, int> cases[] = {{1.0, 2}, {10.0, 11}, {9.5, 11}, {50.0, 51}};
  for (auto [ms, readings] : cases) {
    PrecisionClock clock(SteppingCounter::Make(1000, 123, 1));  // one reading per millisecond
    clock.delay(ms);
    EXPECT_EQ(SteppingCounter::readings, readings) << ms;
  }
}

// The counter's largest reading is the last instant it can tell; a wait that
// would end after it can never end, so it does not begin.
TEST(PrecisionClock, DelayThatTheCounterCanNeverEndReturnsAtOnceAndAnyOtherWaits) {
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::int64_t start;
    double ms;
    int readings;
  };
  const Case cases[] = {
      {0, kInf, 1},
      {0, std::numeric_limits<double>::max(), 1},
      {0, 1e300, 1},
      {0, std::numeric_limits<double>::quiet_NaN(), 1},
      // One reading per 100,000 ms, close to the counter's end: 9.5 steps
      // still fit before it, 19.5 do not.
      {kLast - 2'000'000, 950'000.0, 11},
      {kLast - 2'000'000, 1'950'000.0, 1},
  };
  for (const Case& c : cases) {
    // In a child, so that a wait that never ends fails the test instead of
    // spinning for ever; the child's exit code is its number of readings.
    const test_support::ChildEnd end = test_support::RunInChild(
        [&] {
          PrecisionClock clock(SteppingCounter::Make(1000, c.start, 100'000));
          clock.delay(c.ms);
          return SteppingCounter::readings;
        },
        std::chrono::seconds(10));
    EXPECT_FALSE(end.hung) << c.ms;
    EXPECT_EQ(end.exitCode, c.readings) << c.ms;
  }
}

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

TEST(PrecisionClock, OnTheMonotonicClockDelayWaitsAtLeastItsTimeAlsoBeforeInit) {
  PrecisionClock clock(MonotonicCounter());
  std::int64_t before = MonotonicNs();
  clock.delay(20);
  EXPECT_GE(MonotonicNs() - before, 20'000'000);

  clock.init();
  double start = clock.read();
  EXPECT_GE(start, 0.0);
  EXPECT_LT(start, 100.0);
  before = MonotonicNs();
  clock.delay(50);
  EXPECT_GE(MonotonicNs() - before, 50'000'000);
  EXPECT_GE(clock.read(), start + 50.0);
}

}  // namespace
}  // namespace serva
