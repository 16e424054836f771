// Uploads onto the in-process virtual board, against the waits ProgramFlash
// itself imposes: entering programming mode (4 x 50 ms), 10 ms after the
// enable, 10 ms after the erase, a 100 ms sleep, 20 ms busy wait and 20 ms
// sleep per page written (blank pages are skipped), and the end (50 ms). "ratio" is the wall time
// over that pacing; everything above 1 is the cost of the transfers, the verify, the board model
// and our own work. Two files: all 32 KB, and 2 KB of boot loader at 0x7800.
//
// BM_VerifyOnePage reads one full page back as the verify does. On the
// virtual board the pin pace costs no wall time, so its figure is our own
// work; "pin_states" gives the time on a real FT232R: 12,288 states at
// 4 x 38400 states/s is 80 ms, at 16 x 38400 it is 20 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
#include "isp/programmer.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/read_program_memory.h"
#include "serialline/serva.h"
#include "shell/common/serva_waits.h"
#include "tests/support/command_recorder.h"
#include "virtualboard/virtual_board.h"

namespace fs = std::filesystem;

namespace {

class NoView : public isp::FlashUploadView {
 public:
  std::string status;
  void setStatusText(const std::string& text) override { status = text; }
  void setProgressMaximum(int) override {}
  void setProgressPosition(int) override {}
};

double PacingMs(int pages) {
  return 4 * 50 + 10 + 10 + 100 + pages * (20 + 20) + 50;
}

void BM_FullFlashUpload(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "upload-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  TIMEINIT();
  isp::FlashImage image;
  const int first = state.range(1) != 0 ? 0x7800 : 0;
  for (int a = first; a < isp::kFlashSize; ++a) {
    image.bytes[a] = static_cast<std::uint8_t>(a * 29 + 3);
    image.loaded.set(a);
  }
  image.highestAddress = isp::kFlashSize - 1;
  const int written = (isp::kFlashSize - first) / 128;
  double wallMs = 0;
  std::string status;
  for (auto _ : state) {
    vboard::VirtualBoard board(pattern);
    // Off, the board keeps no call, pin or instruction records: the way the
    // device process runs it. On, as the tests run it.
    board.setRecording(state.range(0) != 0);
    test_support::CommandRecorder ui;
    shell::ServaWaits waits;
    isp::Programmer programmer(board.driver(), ui, waits);
    programmer.image() = image;
    NoView view;
    const auto start = std::chrono::steady_clock::now();
    isp::ProgramFlash(programmer, view);
    const auto stop = std::chrono::steady_clock::now();
    wallMs = std::chrono::duration<double, std::milli>(stop - start).count();
    state.SetIterationTime(wallMs / 1000.0);
    status = view.status;
  }
  if (status != "  ok  ") state.SkipWithError("upload did not end in \"  ok  \"");
  state.counters["pages"] = written;
  state.counters["pacing_ms"] = PacingMs(written);
  state.counters["wall_ms"] = wallMs;
  state.counters["ratio"] = wallMs / PacingMs(written);
  fs::remove_all(pattern);
}
BENCHMARK(BM_FullFlashUpload)
    ->ArgNames({"recording", "bootonly"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_VerifyOnePage(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "verify-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  TIMEINIT();
  {
    vboard::VirtualBoard board(pattern);
    board.setRecording(false);
    test_support::CommandRecorder ui;
    shell::ServaWaits waits;
    isp::Programmer programmer(board.driver(), ui, waits);
    const isp::ProgrammingSession programming(programmer);
    if (!programming.entered()) state.SkipWithError("no programming mode");
    std::vector<int> page;
    for (int a = 0; a < 128; ++a) page.push_back(128 * 7 + a);
    for (auto _ : state) {
      benchmark::DoNotOptimize(
          isp::ReadFlashBytes(programmer.link(), page, isp::kSafeReadBackRate));
    }
    state.counters["pin_states"] = 128 * 4 * 24;
    state.counters["real_ms_4x"] = 128 * 4 * 24 / (4.0 * isp::kSafeReadBackRate) * 1000;
    state.counters["real_ms_16x"] = 128 * 4 * 24 / (16.0 * isp::kSafeReadBackRate) * 1000;
  }
  fs::remove_all(pattern);
}
BENCHMARK(BM_VerifyOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
