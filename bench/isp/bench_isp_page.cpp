// Building one flash page's batch: 516 instruction bytes as 12,384 pin
// states in ClockQueue, nothing transferred.
#include <benchmark/benchmark.h>

#include "isp/d2xx_unit.h"
#include "isp/flash_page.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"

namespace {

void BM_QueueOnePage(benchmark::State& state) {
  for (int a = 0; a < isp::kFlashSize; ++a) isp::FlashImage[a] = static_cast<std::uint8_t>(a * 13);
  int page = 0;
  for (auto _ : state) {
    isp::QueuePage(page);
    page = (page + 1) & 0xFF;
    benchmark::DoNotOptimize(isp::WriteBuffer);
  }
  state.counters["pin_states"] = isp::QueueFill;
}
BENCHMARK(BM_QueueOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
