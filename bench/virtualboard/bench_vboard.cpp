// What the board model costs the host per transfer. A flash upload waits
// 40 ms per page by design; the model's share of a page must stay a small
// fraction of that so uploads on the virtual board take as long as on a
// real one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "virtualboard/virtual_board.h"

namespace {

// Each bit, highest first, becomes three samples: bit 7 holds the value while bit 6 goes low,
// high, low, so the value is steady around the rising edge. 0xAC starts with a 1, giving 0x80,
// 0xC0, 0x80; a whole byte takes 24 samples.
void AppendByte(std::vector<std::uint8_t>& s, std::uint8_t v) {
  for (int bit = 7; bit >= 0; --bit) {
    const std::uint8_t d = (v >> bit) & 1 ? 0x80 : 0x00;
    s.push_back(d);
    s.push_back(d | 0x40);
    s.push_back(d);
  }
}

struct Bench {
  Bench() {
    std::string templ = (std::filesystem::temp_directory_path() / "vboard-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    folder = templ;
    board = std::make_unique<vboard::VirtualBoard>(folder);
    board->setRecording(false);
    // The step exceeds the 40 ms page wait. The lambda holds this, so a Bench must stay where it
    // was built.
    board->setWallClock([this] { return now += 50'000'000; });  // every call 50 ms later
    for (std::uint8_t p : {0x80, 0x88, 0x80}) send(ftdi::kBitModeAsyncBang, 9600, {p});
    for (std::uint8_t b : {0xAC, 0x53, 0x00, 0x00}) send(ftdi::kBitModeSyncBang, 9600, exchange(b));
  }
  ~Bench() {
    // The board goes first, while its folder and the clock's counter still exist.
    board.reset();
    std::filesystem::remove_all(folder);
  }
  static std::vector<std::uint8_t> exchange(std::uint8_t b) {
    std::vector<std::uint8_t> s{0x00};
    AppendByte(s, b);
    return s;
  }
  void send(std::uint8_t mode, std::uint32_t rate, const std::vector<std::uint8_t>& bytes) {
    ftdi::FtdiDriver& d = board->driver();
    ftdi::FtHandle h = nullptr;
    std::uint32_t n = 0;
    d.open(0, &h);
    // 0xC8 selects bits 7, 6 and 3, the ones the streams here change.
    d.setBitMode(h, 0xC8, mode);
    d.setBaudRate(h, rate);
    d.write(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &n);
    if (mode == ftdi::kBitModeSyncBang) {
      std::uint8_t back[64];
      // The length asked for is the count just written, so a synchronous stream must fit the 64
      // bytes of back; an exchange has 1 + 24 = 25.
      d.read(h, back, n, &n);
    }
    d.close(h);
  }
  std::filesystem::path folder;
  std::unique_ptr<vboard::VirtualBoard> board;
  std::int64_t now = 1'000'000'000;
};

// 64 words of two 4-byte groups plus a closing group make 516 bytes, or 12384 samples. The stream
// is built before the loop, so only the send is timed, with its open and close.
void BM_PageBatch(benchmark::State& state) {
  Bench bench;
  std::vector<std::uint8_t> page;
  for (int w = 0; w < 64; ++w) {
    for (std::uint8_t b : {0x40, 0x00, w, 0x12}) AppendByte(page, static_cast<std::uint8_t>(b));
    for (std::uint8_t b : {0x48, 0x00, w, 0x34}) AppendByte(page, static_cast<std::uint8_t>(b));
  }
  for (std::uint8_t b : {0x4C, 0x00, 0x00, 0x00}) AppendByte(page, b);
  for (auto _ : state) bench.send(ftdi::kBitModeAsyncBang, 38400, page);
  if (!bench.board->violations().empty()) state.SkipWithError(bench.board->violations()[0].c_str());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_PageBatch)->Unit(benchmark::kMicrosecond);

void BM_Exchange(benchmark::State& state) {
  Bench bench;
  const auto stream = Bench::exchange(0x30);
  for (auto _ : state) bench.send(ftdi::kBitModeSyncBang, 9600, stream);
}
BENCHMARK(BM_Exchange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
