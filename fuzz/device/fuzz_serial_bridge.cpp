// The device's serial bridge under libFuzzer: the terminal's bytes on their
// way to the chip's UART, and every byte between two UARTs whose rates
// disagree. Whatever the terminal writes and at whatever rate, no more than
// one second of the line waits, every byte is delivered, dropped or still
// waiting (none is made up), bytes leave in the order they came, ten bit
// times apart, and a byte between agreeing rates arrives unchanged.
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "virtualboard/device/line_mismatch.h"
#include "virtualboard/device/terminal_input.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint32_t kRates[] = {0,     50,    300,   1200,  2400,   4800,   9600,
                                    14400, 19200, 38400, 57600, 115200, 230400, 3000000};
constexpr std::uint32_t kClocks[] = {1000000, 8000000, 16000000, 32768};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  vboard::device::TerminalInput input;
  std::deque<std::uint8_t> kept;  // what waits, as the terminal wrote it
  std::uint64_t written = 0;
  std::uint64_t delivered = 0;
  std::uint64_t cleared = 0;
  std::uint64_t cycle = 0;
  std::uint64_t nextDue = 0;  // a byte's ten bit times after the one before
  std::uint32_t rate = 9600;
  const std::uint32_t clockHz = kClocks[in.next() % 4];
  const double programRate = 9600.0 * (0.9 + in.next() / 1280.0);  // 90 % .. 110 %

  while (in.more()) {
    const std::uint8_t op = in.next();
    switch (op % 4) {
      case 0: {  // the terminal writes a burst, up to 64 kB
        const std::size_t count = std::size_t{in.next()} << (op >> 4);
        std::uint8_t burst[1 << 15];
        const std::size_t n = count > sizeof burst ? sizeof burst : count;
        for (std::size_t i = 0; i < n; ++i) burst[i] = static_cast<std::uint8_t>(in.next() ^ i);
        const std::size_t before = input.waiting();
        const std::uint64_t droppedBefore = input.dropped();
        input.take(burst, n, rate);
        const std::size_t room = vboard::device::WaitingLimit(rate);
        Check(input.waiting() <= (before > room ? before : room));
        const std::size_t taken = input.waiting() - before;
        Check(taken + (input.dropped() - droppedBefore) == n);
        for (std::size_t i = 0; i < taken; ++i) kept.push_back(burst[i]);
        written += n;
        break;
      }
      case 1:  // the terminal changes its rate
        rate = kRates[(op >> 2) % (sizeof kRates / sizeof kRates[0])];
        break;
      default: {  // the chip runs on
        cycle += std::uint64_t{in.next()} << (op >> 3);
        const std::size_t before = input.waiting();
        const auto byte = input.next(cycle, clockHz, rate, programRate);
        if (byte) {
          Check(rate > 0 && !kept.empty());
          Check(cycle >= nextDue);
          Check(*byte == vboard::device::ToProgram(kept.front(), programRate, rate));
          if (vboard::device::RatesAgree(programRate, rate)) Check(*byte == kept.front());
          kept.pop_front();
          ++delivered;
          nextDue = cycle + std::uint64_t{clockHz} * 10 / rate;
        } else if (input.waiting() < before) {
          Check(rate == 0 && input.waiting() == 0);
          cleared += before;
          kept.clear();
        }
        break;
      }
    }
    Check(input.waiting() == kept.size());
    Check(written == delivered + input.dropped() + input.waiting() + cleared);
  }
  return 0;
}
