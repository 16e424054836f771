#include "virtualboard/device/avr_runner.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

extern "C" {
#include <simavr/avr_eeprom.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_io.h>
#include <simavr/sim_irq.h>
#include <simavr/sim_regbit.h>
}

#include "virtualboard/device/terminal_input.h"
#include "virtualboard/target_memory.h"

namespace vboard::device {
namespace {

using Clock = std::chrono::steady_clock;

// simavr talks through one process-wide logger, about its own insides; what
// matters to the user (the program crashed) the runner says itself.
void QuietLogger(avr_t*, const int, const char*, va_list) {}

bool Erased(const std::vector<std::uint8_t>& flash) {
  for (std::uint8_t byte : flash) {
    if (byte != 0xFF) return false;
  }
  return true;
}

// A sleeping core would otherwise usleep() inside simavr; the runner keeps
// its own pace against the wall clock, so sleep is only a jump in cycles.
void NoSleep(avr_t*, avr_cycle_count_t) {}

// simavr indexes its own arrays with the addresses a program computes and
// never checks them against the chip: a data write through X, Y, Z or the
// stack reaches anywhere in 64 KB, not just the 2 KB of RAM; LPM reads and
// SPM erases or writes a page anywhere in 64 KB of flash, not just the
// 32 KB; and ELPM, an opcode the ATmega32 lacks but simavr still runs, takes
// r0 as a third address byte. A program with a stray pointer would read or
// overwrite the device's own memory and bring the board down with it. So
// both arrays reach as far as such an address can; beyond the chip's memory
// lies room nobody else uses (erased flash as far as Z goes; zero pages,
// untouched and so costing nothing, out to the 16 MB ELPM can name).
constexpr std::size_t kAddressReach = 0x10000 + 256;              // 16 bits, plus an SPM page
constexpr std::size_t kElpmReach = (std::size_t{1} << 24) + 256;  // r0:Z

// Moves one of simavr's arrays into a zeroed block of `reach` bytes, with
// `fill` from the end of what the chip has up to `filledReach`.
bool Widen(std::uint8_t** array, std::size_t used, std::size_t reach, std::uint8_t fill,
           std::size_t filledReach) {
  auto* wide = static_cast<std::uint8_t*>(std::calloc(reach, 1));
  if (wide == nullptr) return false;
  std::memcpy(wide, *array, used);
  std::memset(wide + used, fill, filledReach - used);
  std::free(*array);  // simavr frees whatever it holds here when the core ends
  *array = wide;
  return true;
}

bool WidenMemories(avr_t* avr) {
  return Widen(&avr->flash, avr->flashend + 1, kElpmReach, 0xFF, kAddressReach) &&
         Widen(&avr->data, avr->ramend + 1, kAddressReach, 0x00, kAddressReach);
}

// UCSRC and UBRRH share an I/O address; bit 7 of a written value, URSEL,
// picks UCSRC.
constexpr std::uint8_t kUrsel = 0x80;
constexpr std::uint8_t kUbrrhBits = 0x0F;  // UBRR11..8
constexpr std::uint8_t kUpm1 = 0x20;       // UCSRC: a parity bit is sent

}  // namespace

// One simulated ATmega32 with its UART hooked to the chip's.
struct AvrRunner::Core {
  avr_t* avr = nullptr;
  avr_uart_t* uart = nullptr;
  avr_irq_t* input = nullptr;
  ChipUart* line = nullptr;
  std::atomic<std::uint32_t>* rateOut = nullptr;
  std::uint32_t clockHz = 0;
  bool inputFull = false;
  TerminalInput fromTerminal;
  avr_cycle_count_t startCycle = 0;
  Clock::time_point startWall;

  ~Core() {
    if (avr != nullptr) {
      avr_terminate(avr);
      std::free(avr);
    }
  }

  // UBRRH as the chip has it beside UCSRC (simavr's register at that
  // address holds UCSRC), and UCSRC's value, restored should simavr ever put
  // a UBRRH write there itself.
  std::uint8_t ubrrh = 0;
  std::uint8_t ucsrc = 0;

  // CPU cycles per bit: 16 (UBRR + 1), or 8 (UBRR + 1) with U2X.
  std::uint32_t cyclesPerBit() const {
    const std::uint32_t ubrr = avr->data[uart->ubrrl.reg] | (ubrrh << 8);
    return (avr_regbit_get(avr, uart->u2x) ? 8u : 16u) * (ubrr + 1);
  }

  // The rate the program's UART runs at.
  std::uint32_t programRate() const { return uart == nullptr ? 0 : clockHz / cyclesPerBit(); }

  // simavr paces the UART by its byte time; it is set here from the chip's
  // registers after every write that changes them: a start bit, the data
  // bits, the parity bit if one is sent, and the stop bits.
  void retime() {
    static constexpr int kDataBits[] = {5, 6, 7, 8, 8, 8, 8, 9};
    const int size = avr_regbit_get(avr, uart->ucsz) | (avr_regbit_get(avr, uart->ucsz2) << 2);
    const int parity = (ucsrc & kUpm1) != 0 ? 1 : 0;
    const int stop = 1 + avr_regbit_get(avr, uart->usbs);
    uart->cycles_per_byte = static_cast<avr_cycle_count_t>(cyclesPerBit()) *
                            static_cast<avr_cycle_count_t>(1 + kDataBits[size] + parity + stop);
  }

  // A write to the shared address: with URSEL to UCSRC, where simavr reads
  // the frame format from; without, to UBRRH, which simavr lacks.
  static void OnSharedWrite(avr_t* avr, avr_io_addr_t addr, std::uint8_t value, void* param) {
    auto* core = static_cast<Core*>(param);
    if ((value & kUrsel) != 0) {
      core->ucsrc = value;
    } else {
      core->ubrrh = value & kUbrrhBits;
    }
    avr->data[addr] = core->ucsrc;
    core->retime();
  }
  // UBRRL and UCSRA (U2X): simavr's own callback has run first and set its
  // byte time from its merged register; this one puts the chip's in place.
  static void OnRateWrite(avr_t*, avr_io_addr_t, std::uint8_t, void* param) {
    static_cast<Core*>(param)->retime();
  }

  void hookUart() {
    ucsrc = avr->data[uart->ubrrh.reg];
    // simavr calls every callback of an address in the order registered.
    avr_register_io_write(avr, uart->ubrrh.reg, OnSharedWrite, this);
    avr_register_io_write(avr, uart->ubrrl.reg, OnRateWrite, this);
    avr_register_io_write(avr, uart->r_ucsra, OnRateWrite, this);
    retime();
  }

  // The EEPROM through simavr's ioctls. simavr answers -1 even when it did
  // as asked, so the answer is not looked at; the sizes are its own.
  void setEeprom(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> image(kEepromBytes, 0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    avr_eeprom_desc_t desc{image.data(), 0, static_cast<std::uint32_t>(image.size())};
    avr_ioctl(avr, AVR_IOCTL_EEPROM_SET, &desc);
  }
  std::vector<std::uint8_t> eeprom() {
    std::vector<std::uint8_t> image(kEepromBytes, 0xFF);
    avr_eeprom_desc_t desc{image.data(), 0, static_cast<std::uint32_t>(image.size())};
    avr_ioctl(avr, AVR_IOCTL_EEPROM_GET, &desc);
    return image;
  }

  static void OnOutput(avr_irq_t*, std::uint32_t value, void* param) {
    auto* core = static_cast<Core*>(param);
    const std::uint32_t programRate = core->programRate();
    core->rateOut->store(programRate);
    core->line->fromTarget(static_cast<std::uint8_t>(value), programRate);
  }
  static void OnXon(avr_irq_t*, std::uint32_t, void* param) {
    static_cast<Core*>(param)->inputFull = false;
  }
  static void OnXoff(avr_irq_t*, std::uint32_t, void* param) {
    static_cast<Core*>(param)->inputFull = true;
  }

  bool create(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& ee,
              std::uint32_t hz) {
    avr = avr_make_mcu_by_name("atmega32");
    if (avr == nullptr || avr_init(avr) != 0 || !WidenMemories(avr)) return false;
    avr->frequency = hz;
    avr->sleep = NoSleep;
    clockHz = hz;
    std::vector<std::uint8_t> code(flash);
    code.resize(std::min<std::size_t>(code.size(), avr->flashend + 1));
    avr_loadcode(avr, code.data(), static_cast<std::uint32_t>(code.size()), 0);
    setEeprom(ee);

    // No echo of the UART on simavr's console: the port is where it goes.
    std::uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~static_cast<std::uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);

    for (avr_io_t* io = avr->io_port; io != nullptr; io = io->next) {
      if (io->kind != nullptr && std::strcmp(io->kind, "uart") == 0) {
        uart = reinterpret_cast<avr_uart_t*>(io);
      }
    }
    if (uart == nullptr) return false;
    hookUart();
    input = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            OnOutput, this);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), OnXon,
                            this);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF),
                            OnXoff, this);
    startCycle = avr->cycle;
    startWall = Clock::now();
    return input != nullptr;
  }

  // One that finds the UART's buffer full is lost (an overrun), as on the
  // real line.
  void feedInput() {
    const std::optional<std::uint8_t> byte =
        fromTerminal.next(avr->cycle, clockHz, line->lineRate(), programRate());
    if (byte && !inputFull) avr_raise_irq(input, *byte);
  }

  // One millisecond of the chip's time. False once the program has ended
  // or crashed; the chip then sits still until the next reset.
  bool runSlice() {
    const avr_cycle_count_t end = avr->cycle + clockHz / 1000;
    while (avr->cycle < end) {
      int state = avr_run(avr);
      if (state == cpu_Crashed) {
        std::fprintf(stderr,
                     "virtuelles Board: das Programm ist bei Byte-Adresse 0x%04X abgestürzt; "
                     "der Chip steht bis zum nächsten Reset still\n",
                     static_cast<unsigned>(avr->pc));
        return false;
      }
      if (state == cpu_Done) return false;
      feedInput();
    }
    return true;
  }

  // How far the chip's time runs ahead of the wall clock. A host that falls
  // far behind does not make the chip race later to catch up.
  std::chrono::nanoseconds ahead() {
    const double simulated = static_cast<double>(avr->cycle - startCycle) / clockHz;
    auto simulatedNs = std::chrono::nanoseconds(static_cast<std::int64_t>(simulated * 1e9));
    auto wall = Clock::now() - startWall;
    auto lead = simulatedNs - std::chrono::duration_cast<std::chrono::nanoseconds>(wall);
    if (lead < -std::chrono::milliseconds(100)) {
      startCycle = avr->cycle;
      startWall = Clock::now();
      return std::chrono::nanoseconds(0);
    }
    return lead;
  }
};

AvrRunner::AvrRunner(PtyPort& port, Pace pace, ChipUart* uart)
    : port_(port),
      pace_(pace),
      ownUart_(uart == nullptr ? std::make_unique<ChipUart>(port) : nullptr),
      uart_(uart == nullptr ? ownUart_.get() : uart) {
  static std::once_flag loggerSet;
  std::call_once(loggerSet, [] { avr_global_logger_set(QuietLogger); });
  thread_ = std::thread([this] { loop(); });
}

AvrRunner::~AvrRunner() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (const std::uint64_t dropped = droppedInput_) {
    std::fprintf(stderr,
                 "virtuelles Board: %llu Bytes vom Terminal verworfen: sie kamen schneller, "
                 "als die Leitung sie trägt, mehr als eine Sekunde voraus\n",
                 static_cast<unsigned long long>(dropped));
  }
}

void AvrRunner::command(std::unique_ptr<Job> job) {
  std::unique_lock lock(mutex_);
  pending_ = std::move(job);
  const std::uint64_t mine = ++requested_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return applied_ >= mine; });
}

void AvrRunner::start(const std::vector<std::uint8_t>& flash, std::uint32_t clockHz,
                      const std::vector<std::uint8_t>& eeprom) {
  auto job = std::make_unique<Job>();
  job->flash = flash;
  job->eeprom = eeprom;
  job->clockHz = clockHz;
  command(std::move(job));
}

std::optional<std::vector<std::uint8_t>> AvrRunner::stop() {
  command(nullptr);
  std::lock_guard lock(mutex_);
  return std::exchange(leftEeprom_, std::nullopt);
}

// What the program wrote to its EEPROM outlives the core, as on the chip.
// Called with the mutex held.
void AvrRunner::retire(std::unique_ptr<Core>& core) {
  if (!core) return;
  leftEeprom_ = core->eeprom();
  core.reset();
}

void AvrRunner::loop() {
  std::unique_ptr<Core> core;
  std::uint8_t buffer[256];

  // What the chip put on TXD reaches the program's RXD at the chip's rate;
  // a chip in reset drops it.
  auto takeFromChip = [&] {
    const std::vector<std::uint8_t> sent = uart_->takeForTarget();
    if (!core || sent.empty()) return;
    const std::uint64_t before = core->fromTerminal.dropped();
    core->fromTerminal.take(sent.data(), sent.size(), uart_->lineRate());
    droppedInput_ += core->fromTerminal.dropped() - before;
  };
  // Waits up to `timeoutNs` for bytes, then takes what the port holds, up
  // to a bound per call so the chip's next slice comes in time.
  auto readPort = [&](int timeoutNs) {
    takeFromChip();
    pollfd fd{port_.masterFd(), POLLIN, 0};
    timespec wait{0, timeoutNs};
    if (::ppoll(&fd, 1, &wait, nullptr) <= 0 || !(fd.revents & POLLIN)) return;
    const std::uint32_t terminalRate = port_.terminalRate();
    // Detached from ftdi_sio, the chip has no /dev/ttyUSBn: nothing a
    // terminal writes reaches the line.
    const bool carried = uart_->onTerminal();
    for (int round = 0; round < 256; ++round) {
      ssize_t n = ::read(port_.masterFd(), buffer, sizeof buffer);
      if (n <= 0) return;
      if (!core || !carried) continue;  // nothing runs: the bytes fall on a chip in reset
      const std::uint64_t before = core->fromTerminal.dropped();
      core->fromTerminal.take(buffer, static_cast<std::size_t>(n), terminalRate);
      droppedInput_ += core->fromTerminal.dropped() - before;
    }
  };

  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (quit_) break;
      if (applied_ != requested_) {
        retire(core);
        running_ = false;
        programRate_ = 0;
        std::unique_ptr<Job> job = std::move(pending_);
        // An erased chip has nothing to run: its 0xFFFF words do nothing
        // a terminal could see.
        if (job && job->clockHz > 0 && !Erased(job->flash)) {
          auto fresh = std::make_unique<Core>();
          fresh->line = uart_;
          fresh->rateOut = &programRate_;
          if (fresh->create(job->flash, job->eeprom, job->clockHz)) {
            core = std::move(fresh);
          } else {
            std::fputs("virtuelles Board: simavr hat keinen ATmega32-Kern\n", stderr);
          }
        }
        running_ = job != nullptr;
        applied_ = requested_;
        changed_.notify_all();
      }
    }

    if (!core) {
      readPort(20'000'000);
      continue;
    }
    if (!core->runSlice()) {
      // Ended or crashed: the chip is still powered but does nothing.
      std::lock_guard lock(mutex_);
      retire(core);
      continue;
    }
    // Unpaced, the chip never waits for the wall clock; the port is still
    // looked at between slices, without waiting.
    auto lead = pace_ == Pace::kRealTime ? core->ahead() : std::chrono::nanoseconds(0);
    readPort(lead.count() > 0 ? static_cast<int>(std::min<std::int64_t>(lead.count(), 999'999'999))
                              : 0);
  }
}

}  // namespace vboard::device
