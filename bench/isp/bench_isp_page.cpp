// Building one flash page's batch: 516 instruction bytes as 12,384 pin
// states in ClockQueue, nothing transferred.
#include <benchmark/benchmark.h>

#include "isp/flash_page.h"
#include "isp/programmer.h"
#include "tests/support/command_recorder.h"
#include "tests/support/stepped_waits.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/virtual_board.h"

namespace {

void BM_QueueOnePage(benchmark::State& state) {
  // Queueing reaches no chip; the board is only there to be handed in.
  test_support::TempFolder folder;
  vboard::VirtualBoard board(folder.path());
  test_support::CommandRecorder ui;
  test_support::SteppedWaits waits;
  isp::Programmer programmer(board.driver(), ui, waits);
  for (int a = 0; a < isp::kFlashSize; ++a)
    programmer.image().bytes[a] = static_cast<std::uint8_t>(a * 13);
  int page = 0;
  for (auto _ : state) {
    isp::QueuePage(programmer.link(), programmer.image(), page);
    page = (page + 1) & 0xFF;
    benchmark::DoNotOptimize(programmer.unit().writeBuffer());
  }
  state.counters["pin_states"] = programmer.link().queueFill();
}
BENCHMARK(BM_QueueOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
