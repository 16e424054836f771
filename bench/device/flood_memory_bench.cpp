// What a flood from the terminal costs the device: a real line holds no
// more than one second of bytes, so the device's memory must stay where it
// was however much is written. The target: 16 MB written to the board's
// port grow the resident size (counter resident_growth_kB) by well under
// 4 MB; the time is how long the runner takes to read and drop the flood.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/device/hex_image.h"
#include "tests/support/pty_peer.h"
#include "virtualboard/device/avr_runner.h"
#include "virtualboard/device/pty_port.h"

namespace {

// This process's resident memory (VmRSS), in kB.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

void BM_FloodFromTheTerminal(benchmark::State& state) {
  const std::vector<std::uint8_t> image = device_test::ReadHexImage(DEMO_HEX);
  vboard::device::PtyPort port;
  std::string error;
  if (image.empty() || !port.open(&error)) {
    state.SkipWithError("no demo firmware or no pty");
    return;
  }
  test_support::PtyPeer terminal(port.slavePath(), 9600);
  vboard::device::AvrRunner runner(port);
  runner.start(image, 8000000);
  terminal.readUntil("Echo bereit.\r\n", std::chrono::seconds(60));

  // Made before the first measure, and sent as it is (no copy of it made on
  // the way, which would count as the device's).
  const test_support::Bytes flood(16 << 20, 'x');
  long growth = 0;
  for (auto _ : state) {
    const long before = ResidentKilobytes();
    terminal.send(flood);
    // Done once the runner has read it all: nothing left for it on the pty.
    for (;;) {
      pollfd master{port.masterFd(), POLLIN, 0};
      if (::poll(&master, 1, 0) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    growth = std::max(growth, ResidentKilobytes() - before);
    terminal.discardInput();  // the echo of what got through
  }
  state.counters["resident_growth_kB"] = static_cast<double>(growth);
  state.counters["dropped_MB"] = static_cast<double>(runner.droppedInput()) / (1 << 20);
  runner.stop();
}
BENCHMARK(BM_FloodFromTheTerminal)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
