// How far past its end DELAY returns, measured on CLOCK_MONOTONIC around the
// call. The programming sequences pace every step with DELAY(10..50), so the
// overshoot adds up over a flash upload.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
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

}  // namespace

BENCHMARK_MAIN();
