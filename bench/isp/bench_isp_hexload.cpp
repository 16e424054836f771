// Loading a HEX file that fills all 32 KB of flash, listing included, from
// a file on disk through LoadHexFile. The view keeps the listing as plain
// lines, the way the window buffers it before it fills Memo1 once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isp/hex_loader.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/view_fakes.h"

namespace fs = std::filesystem;

namespace {

std::string WriteFullFlashHex(const fs::path& folder) {
  std::vector<std::string> records;
  for (int address = 0; address < isp::kFlashSize; address += 16) {
    records.push_back(
        isp_test::DataRecord(static_cast<std::uint16_t>(address),
                             isp_test::Bytes(16, static_cast<std::uint8_t>(address / 16))));
  }
  records.push_back(isp_test::kEndRecord);
  const fs::path path = folder / "full.hex";
  std::ofstream(path, std::ios::binary) << isp_test::Lines(records);
  return path.string();
}

void BM_LoadFullFlashHexFile(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "hexload-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  test_support::HexMemoryView view;
  isp::FlashImage image;
  view.dialogAnswer = WriteFullFlashHex(pattern);
  for (auto _ : state) {
    if (!isp::LoadHexFile(image, view)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.bytes.data());
  }
  state.counters["records"] = isp::kFlashSize / 16 + 1;
  fs::remove_all(pattern);
}
BENCHMARK(BM_LoadFullFlashHexFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
