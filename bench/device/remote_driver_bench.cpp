// What the socket between the board tool and the virtual-board device costs:
// the link opens the chip for every transfer, so one programming byte
// (ExchangeByte) is a whole open-mode-rate-write-read-close cycle, and one
// flash page is the same cycle with a 12,384-byte write. Measured against a
// board served on a thread, and against the same board called directly.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftdi/remote/remote_ftdi_driver.h"
#include "tests/support/driver_transfer.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/served_board.h"
#include "virtualboard/device/line_mismatch.h"

namespace {

struct Folders {
  Folders() {
    std::string run = "/tmp/device-bench-XXXXXX";
    std::string nvm = "/tmp/device-bench-XXXXXX";
    runtime = ::mkdtemp(run.data());
    board = ::mkdtemp(nvm.data());
  }
  ~Folders() {
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(board);
  }
  std::filesystem::path runtime;
  std::filesystem::path board;
};

using test_support::PinStream;
using test_support::Transfer;

void BM_ExchangeOverSocket(benchmark::State& state) {
  Folders folders;
  const auto socket = folders.runtime / "torvik" / "virtual-board.sock";
  test_support::ServedBoard device(socket, folders.board);
  device.board().setRecording(false);
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes, socket);
  const auto stream = PinStream(25);
  for (auto _ : state) Transfer(driver, stream, true);
}
BENCHMARK(BM_ExchangeOverSocket)->Unit(benchmark::kMicrosecond);

void BM_ExchangeInProcess(benchmark::State& state) {
  Folders folders;
  vboard::VirtualBoard board(folders.board);
  board.setRecording(false);
  const auto stream = PinStream(25);
  for (auto _ : state) Transfer(board.driver(), stream, true);
}
BENCHMARK(BM_ExchangeInProcess)->Unit(benchmark::kMicrosecond);

void BM_PageBatchOverSocket(benchmark::State& state) {
  Folders folders;
  const auto socket = folders.runtime / "torvik" / "virtual-board.sock";
  test_support::ServedBoard device(socket, folders.board);
  device.board().setRecording(false);
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes, socket);
  const auto stream = PinStream(12384);
  for (auto _ : state) Transfer(driver, stream, false);
  state.SetBytesProcessed(state.iterations() * 12384);
}
BENCHMARK(BM_PageBatchOverSocket)->Unit(benchmark::kMicrosecond);

// Every byte on the line goes through this while the rates disagree.
void BM_SampledByte(benchmark::State& state) {
  std::uint8_t byte = 0;
  for (auto _ : state) {
    byte = vboard::device::SampledByte(static_cast<std::uint8_t>(byte + 1), 9600, 19200);
    benchmark::DoNotOptimize(byte);
  }
}
BENCHMARK(BM_SampledByte);

}  // namespace
