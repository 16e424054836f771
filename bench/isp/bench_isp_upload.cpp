// A full 256-page upload onto the in-process virtual board, against the
// waits ProgramFlash itself imposes: entering programming mode (4 x 50 ms),
// 10 ms after the enable, 10 ms after the erase, a 100 ms sleep, 20 ms busy
// wait and 20 ms sleep per page, and the end (50 + 50 + 50 ms). "ratio" is
// the wall time over that pacing; everything above 1 is the cost of the
// transfers, of the board model and of our own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
#include "isp/programmer.h"
#include "serialline/serva.h"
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
  return 4 * 50 + 10 + 10 + 100 + pages * (20 + 20) + 3 * 50;
}

void BM_FullFlashUpload(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "upload-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  TIMEINIT();
  isp::FlashImage image;
  for (int a = 0; a < isp::kFlashSize; ++a) image.bytes[a] = static_cast<std::uint8_t>(a * 29 + 3);
  image.highestAddress = isp::kFlashSize - 1;
  double wallMs = 0;
  std::string status;
  for (auto _ : state) {
    vboard::VirtualBoard board(pattern);
    // Off, the board keeps no call, pin or instruction records: the way the
    // device process runs it. On, as the tests run it.
    board.setRecording(state.range(0) != 0);
    test_support::CommandRecorder ui;
    isp::Programmer programmer(board.driver(), ui);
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
  state.counters["pages"] = isp::PageCount(image);
  state.counters["pacing_ms"] = PacingMs(isp::PageCount(image));
  state.counters["wall_ms"] = wallMs;
  state.counters["ratio"] = wallMs / PacingMs(isp::PageCount(image));
  fs::remove_all(pattern);
}
BENCHMARK(BM_FullFlashUpload)
    ->ArgName("recording")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
