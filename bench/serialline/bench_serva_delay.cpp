// How far past its end DELAY returns, measured on CLOCK_MONOTONIC around the
// call. The programming sequences pace every step with DELAY(10..50), so the
// overshoot adds up over a flash upload. Beside it, READBYTE's time-out on a
// silent line (a program's poll loop waits t + 1 ms per empty read, so an
// overshoot slows every loop), and a retry loop on a port that hung up,
// whose reads must wait without taking the processor (cpu_share near 0).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serialline/serva.h"

namespace {

double MonotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_DelayOvershoot(benchmark::State& state) {
  const double ms = static_cast<double>(state.range(0));
  TIMEINIT();
  std::vector<double> overshootUs;
  for (auto _ : state) {
    double start = MonotonicUs();
    DELAY(ms);
    overshootUs.push_back(MonotonicUs() - start - ms * 1000.0);
  }
  std::sort(overshootUs.begin(), overshootUs.end());
  state.counters["median_overshoot_us"] = overshootUs[overshootUs.size() / 2];
  state.counters["worst_overshoot_us"] = overshootUs.back();
  state.counters["best_overshoot_us"] = overshootUs.front();
}

BENCHMARK(BM_DelayOvershoot)->Arg(10)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayOvershoot)->Arg(20)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayOvershoot)->Arg(50)->Iterations(60)->Unit(benchmark::kMillisecond);

double ProcessCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// A pseudo-terminal held by this process as COM1: the peer at the master.
class SilentLine {
 public:
  SilentLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    ::setenv("SERVA_COM1", ::ptsname(master_), 1);
    opened_ = OPENCOM("COM1:9600,N,8,1") == 1;
  }
  ~SilentLine() {
    CLOSECOM();
    hangUp();
  }
  bool opened() const { return opened_; }
  void hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  bool opened_ = false;
};

void BM_ReadTimeoutOvershoot(benchmark::State& state) {
  SilentLine line;
  if (!line.opened()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const auto t = static_cast<std::int32_t>(state.range(0));
  TIMEOUTS(t);
  std::vector<double> overshootUs;
  for (auto _ : state) {
    double start = MonotonicUs();
    benchmark::DoNotOptimize(READBYTE());
    overshootUs.push_back(MonotonicUs() - start - (t + 1) * 1000.0);
  }
  std::sort(overshootUs.begin(), overshootUs.end());
  state.counters["median_overshoot_us"] = overshootUs[overshootUs.size() / 2];
  state.counters["worst_overshoot_us"] = overshootUs.back();
}

BENCHMARK(BM_ReadTimeoutOvershoot)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTimeoutOvershoot)->Arg(40)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTimeoutOvershoot)->Arg(120)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_RetryLoopOnAHungUpPort(benchmark::State& state) {
  SilentLine line;
  if (!line.opened()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  TIMEOUTS(0);
  line.hangUp();
  const double cpuStart = ProcessCpuUs();
  const double wallStart = MonotonicUs();
  for (auto _ : state) benchmark::DoNotOptimize(READBYTE());
  state.counters["cpu_share"] = (ProcessCpuUs() - cpuStart) / (MonotonicUs() - wallStart);
}

BENCHMARK(BM_RetryLoopOnAHungUpPort)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
