// One flash page (a 12,384-byte asynchronous write at 38400) and one
// programming byte (25 bytes synchronous, read back) through the libftdi
// driver and Debian's libftdi1 on the emulated FT232R, against the same
// transfers through the `virtual` driver's socket and through the board
// model's own driver in-process. The chip model books its pin pace on the
// board's virtual clock instead of sleeping, so these wall times are the
// pacing-free cost of each path; the exchange through libftdi includes the
// chip's 1 ms latency timer, as on the bus.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftdi/libftdi/libftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "tests/support/driver_transfer.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/served_board.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

namespace {

struct Folder {
  Folder() {
    std::string pattern = "/tmp/libftdi-bench-XXXXXX";
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

using test_support::PinStream;
using test_support::Transfer;

void Run(benchmark::State& state, ftdi::FtdiDriver& driver, std::size_t bytes, bool readBack) {
  const auto stream = PinStream(bytes);
  for (auto _ : state) Transfer(driver, stream, readBack);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// libftdi1 on the emulated chip; the claim lasts the whole run, as it lasts
// a whole command.
void ThroughLibftdi(benchmark::State& state, std::size_t bytes, bool readBack) {
  Folder folder;
  vboard::EmulatedUsbBus& bus = vboard::TheEmulatedUsbBus();
  bus.clear();
  bus.plug(folder.path, "VB000001");  // keeps no records unless asked
  auto driver = ftdi::MakeLibftdiDriver();
  Run(state, *driver, bytes, readBack);
  driver.reset();
  bus.clear();
}

void ThroughVirtualDriver(benchmark::State& state, std::size_t bytes, bool readBack) {
  Folder runtime;
  Folder board;
  const auto socket = runtime.path / "virtual-board.sock";
  test_support::ServedBoard device(socket, board.path);
  device.board().setRecording(false);
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes, socket);
  Run(state, driver, bytes, readBack);
}

void ThroughBoardModel(benchmark::State& state, std::size_t bytes, bool readBack) {
  Folder folder;
  vboard::VirtualBoard board(folder.path);
  board.setRecording(false);
  Run(state, board.driver(), bytes, readBack);
}

void BM_PageThroughLibftdi(benchmark::State& state) {
  ThroughLibftdi(state, 12384, false);
}
void BM_PageThroughVirtualDriver(benchmark::State& state) {
  ThroughVirtualDriver(state, 12384, false);
}
void BM_PageThroughBoardModel(benchmark::State& state) {
  ThroughBoardModel(state, 12384, false);
}
void BM_ExchangeThroughLibftdi(benchmark::State& state) {
  ThroughLibftdi(state, 25, true);
}
void BM_ExchangeThroughVirtualDriver(benchmark::State& state) {
  ThroughVirtualDriver(state, 25, true);
}

BENCHMARK(BM_PageThroughLibftdi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageThroughVirtualDriver)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageThroughBoardModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeThroughLibftdi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeThroughVirtualDriver)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
