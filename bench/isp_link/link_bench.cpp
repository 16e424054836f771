// Link cost per operation. A flash page is 516 instruction bytes queued as
// 12,384 pin states and sent in one transfer; an exchange is one 25-byte
// synchronous transfer with its read-back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "isp/command_ui.h"
#include "isp/ftdi_driver.h"
#include "isp/isp_link.h"
#include "virtualboard/virtual_board.h"

namespace {

constexpr int kPageInstructionBytes = 516;

class BenchBoard {
 public:
  BenchBoard() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bench_isp_link_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    board_ = std::make_unique<vboard::VirtualBoard>(folder_);
    isp::SetCommandUi({});
    isp::ResetLinkState();
    isp::SetFtdiDriver(&board_->driver());
  }
  ~BenchBoard() {
    isp::SetFtdiDriver(nullptr);
    board_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  vboard::VirtualBoard& board() { return *board_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<vboard::VirtualBoard> board_;
};

void QueuePage() {
  isp::ClearQueue();
  for (int k = 0; k < kPageInstructionBytes; ++k) isp::ShiftOutQueued(static_cast<std::uint8_t>(k));
}

void BM_QueueOnePage(benchmark::State& state) {
  isp::ResetLinkState();
  for (auto _ : state) {
    QueuePage();
    benchmark::DoNotOptimize(isp::QueueFill);
  }
  state.SetItemsProcessed(state.iterations() * kPageInstructionBytes * 24);
}
BENCHMARK(BM_QueueOnePage);

void BM_SendOnePageToVirtualBoard(benchmark::State& state) {
  BenchBoard bench;
  QueuePage();
  for (auto _ : state) {
    isp::SendQueued(isp::kPageRate);
    state.PauseTiming();
    bench.board().clearRecords();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * isp::QueueFill);
}
BENCHMARK(BM_SendOnePageToVirtualBoard)->Unit(benchmark::kMicrosecond);

void BM_ExchangeByteWithVirtualBoard(benchmark::State& state) {
  BenchBoard bench;
  isp::DriveReset(0);
  for (auto _ : state) {
    isp::ExchangeByte(0xAC);
    benchmark::DoNotOptimize(isp::ReadBackByte);
    state.PauseTiming();
    bench.board().clearRecords();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExchangeByteWithVirtualBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
