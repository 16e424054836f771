// Link cost per operation. A flash page is 516 instruction bytes queued as
// 12,384 pin states and sent in one transfer; an exchange is one 25-byte
// synchronous transfer with its read-back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "isp/programmer.h"
#include "tests/support/command_recorder.h"
#include "tests/support/stepped_waits.h"
#include "virtualboard/virtual_board.h"

namespace {

// Times three uses of the programmer's link: filling the queue with a page, sending a filled
// queue, and exchanging one byte. Each benchmark makes its own BenchBoard, which owns a temporary
// folder, the virtual board kept in it and the programmer whose link is driven.
constexpr int kPageInstructionBytes = 516;

class BenchBoard {
 public:
  BenchBoard() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bench_isp_link_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    board_ = std::make_unique<vboard::VirtualBoard>(folder_);
    programmer_ = std::make_unique<isp::Programmer>(board_->driver(), ui_, waits_);
  }
  // Members would otherwise be destroyed after this body, so the resets are explicit: the
  // programmer goes before the board whose driver it was given, and both before the folder is
  // removed. The error_code overload keeps a failed removal from throwing out of a destructor.
  ~BenchBoard() {
    programmer_.reset();
    board_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  vboard::VirtualBoard& board() { return *board_; }
  isp::IspLink& link() { return programmer_->link(); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<vboard::VirtualBoard> board_;
  test_support::CommandRecorder ui_;
  test_support::SteppedWaits waits_;  // the link's operations never wait
  std::unique_ptr<isp::Programmer> programmer_;
};

// Clearing first keeps repeated calls from adding to the previous page. The cast wraps at 256, so
// the bytes run 0 to 255 twice and then 0 to 3.
void QueuePage(isp::IspLink& link) {
  link.clearQueue();
  for (int k = 0; k < kPageInstructionBytes; ++k) link.shiftOutQueued(static_cast<std::uint8_t>(k));
}

void BM_QueueOnePage(benchmark::State& state) {
  BenchBoard bench;
  for (auto _ : state) {
    QueuePage(bench.link());
    benchmark::DoNotOptimize(bench.link().queueFill());
  }
  // An item is one pin state, 24 to a byte: 516 * 24 = 12,384 per iteration.
  state.SetItemsProcessed(state.iterations() * kPageInstructionBytes * 24);
}
BENCHMARK(BM_QueueOnePage);

void BM_SendOnePageToVirtualBoard(benchmark::State& state) {
  BenchBoard bench;
  QueuePage(bench.link());
  for (auto _ : state) {
    bench.link().sendQueued(isp::kPageRate);
    // The board's records are dropped while the clock is paused, so they neither pile up over the
    // iterations nor count as transfer time.
    state.PauseTiming();
    bench.board().clearRecords();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * bench.link().queueFill());
}
BENCHMARK(BM_SendOnePageToVirtualBoard)->Unit(benchmark::kMicrosecond);

void BM_ExchangeByteWithVirtualBoard(benchmark::State& state) {
  BenchBoard bench;
  bench.link().driveReset(0);
  for (auto _ : state) {
    bench.link().exchangeByte(0xAC);
    benchmark::DoNotOptimize(bench.link().readBackByte());
    state.PauseTiming();
    bench.board().clearRecords();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExchangeByteWithVirtualBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
