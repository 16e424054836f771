// How fast simavr runs the demo program on this host: the device keeps the
// chip at its real clock, which needs the core to simulate at least 8 MHz.
// The first 30 ms after reset are the busiest the demo gets (it polls UDRE
// while the greeting goes out); the counter real_time_factor says how many
// times faster than the real chip that runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_io.h>
}

#include "tests/device/hex_image.h"

namespace {

void NoSleep(avr_t*, avr_cycle_count_t) {}
void Silent(avr_t*, const int, const char*, va_list) {}

void BM_DemoFirstThirtyMilliseconds(benchmark::State& state) {
  const std::string hex = DEMO_HEX;
  if (hex.empty()) {
    state.SkipWithError("demo firmware not built");
    return;
  }
  std::vector<std::uint8_t> image = device_test::ReadHexImage(hex);
  avr_global_logger_set(Silent);
  constexpr std::uint32_t kClock = 8'000'000;
  constexpr avr_cycle_count_t kCycles = kClock / 1000 * 30;
  for (auto _ : state) {
    state.PauseTiming();
    avr_t* avr = avr_make_mcu_by_name("atmega32");
    avr_init(avr);
    avr->frequency = kClock;
    avr->sleep = NoSleep;
    avr_loadcode(avr, image.data(), static_cast<std::uint32_t>(image.size()), 0);
    std::uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    state.ResumeTiming();
    while (avr->cycle < kCycles) avr_run(avr);
    state.PauseTiming();
    avr_terminate(avr);
    std::free(avr);
    state.ResumeTiming();
  }
  state.counters["real_time_factor"] = benchmark::Counter(
      0.030 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoFirstThirtyMilliseconds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
