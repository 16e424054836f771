// Runs the board's ATmega32 on simavr while the link has released it: the
// flashed image and the EEPROM at the clock the fuses select, in real time
// (or, when asked, as fast as the host allows), with its UART wired to the
// FTDI chip's UART (chip_uart.h): the chip's serial port (a pseudo-terminal)
// while ftdi_sio is bound, the chip's bulk endpoints once a program has
// detached it.
//
// The UART's divisor high byte and its frame format share one I/O address on
// the chip, told apart by URSEL (bit 7) of the written value: with it the
// write goes to UCSRC, without it to UBRRH, which starts at 0. simavr's
// ATmega32 keeps one register there, so a program that writes UBRRL alone
// would run far slower than on the chip; the runner hooks the address (and
// UBRRL and UCSRA, whose writes also change the rate) through simavr's own
// write callbacks and sets the byte time from the two registers as the chip
// has them. Reads of that address stay as simavr gives them: UCSRC's last
// value, never UBRRH.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "virtualboard/device/chip_uart.h"
#include "virtualboard/device/pty_port.h"

namespace vboard::device {

// How the chip's time relates to the wall clock. kRealTime keeps the chip at
// its fused clock, as a terminal on the real board sees it. kUnpaced lets
// the chip's time run as fast as simavr runs: its own timing (the UART's
// byte time, the gap between the terminal's bytes, the program's timers) is
// still counted in its cycles, but a program that waits three seconds of
// its time may do so in a few milliseconds, and an idle chip takes a whole
// processor core.
enum class Pace { kRealTime, kUnpaced };

class AvrRunner {
 public:
  // The runner thread starts here and owns reading the port from now on:
  // while no program runs it drops what the terminal sends, as a chip held
  // in reset drops what reaches its RXD pin. `uart` is the chip's UART the
  // device shares with its USB side; without one the port alone carries
  // the line.
  explicit AvrRunner(PtyPort& port, Pace pace = Pace::kRealTime, ChipUart* uart = nullptr);
  ~AvrRunner();
  AvrRunner(const AvrRunner&) = delete;
  AvrRunner& operator=(const AvrRunner&) = delete;

  // Starts the program from reset (a running one is stopped first) with
  // `eeprom` in its EEPROM (missing bytes read erased, 0xFF). A clock of 0
  // means no clock source: the chip stays still. Returns once the core has
  // been set up.
  void start(const std::vector<std::uint8_t>& flash, std::uint32_t clockHz,
             const std::vector<std::uint8_t>& eeprom = {});
  // Holds the chip in reset. Returns once the core has stopped, with the
  // EEPROM as the program left it (1024 bytes), or nothing when no program
  // ran since the last call.
  std::optional<std::vector<std::uint8_t>> stop();

  bool running() const { return running_; }
  // Bytes the terminal wrote that found one second of the line's bytes
  // already waiting, and were dropped. Said on stderr when the runner ends.
  std::uint64_t droppedInput() const { return droppedInput_; }
  // The rate the program set on its UART (UBRR, U2X and the clock); 0 before
  // it has set one or while nothing runs.
  std::uint32_t programRate() const { return programRate_; }

 private:
  struct Job {
    std::vector<std::uint8_t> flash;
    std::vector<std::uint8_t> eeprom;
    std::uint32_t clockHz = 0;
  };
  struct Core;

  void loop();
  void command(std::unique_ptr<Job> job);
  void retire(std::unique_ptr<Core>& core);

  PtyPort& port_;
  const Pace pace_;
  std::unique_ptr<ChipUart> ownUart_;
  ChipUart* uart_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t requested_ = 0;  // command generation asked for
  std::uint64_t applied_ = 0;    // and the one the thread has carried out
  std::unique_ptr<Job> pending_;
  std::optional<std::vector<std::uint8_t>> leftEeprom_;  // of the last core retired
  bool quit_ = false;
  std::atomic<bool> running_{false};
  std::atomic<std::uint32_t> programRate_{0};
  std::atomic<std::uint64_t> droppedInput_{0};
  std::thread thread_;
};

}  // namespace vboard::device
