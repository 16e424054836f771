// The virtual board: an FT232R in bit-bang mode wired to an ATmega32 in
// serial programming mode, with non-volatile flash, EEPROM, fuses and lock
// bits kept in a folder.
// Used in-process by tests, and by the virtual-board device process.
//
// Parts, each in its own file and joined only by pins: ft232r_chip (the USB
// chip and its bit-bang modes), board_wiring (D7 MOSI, D6 SCK, D5 MISO,
// D3 RESET), atmega32_target (the serial programming state machine),
// nvm_store (flash.bin and fuses.txt), virtual_clock (wall time plus the time
// the chip's writes would have blocked), board_driver (USB presence, faults,
// the call record). This class owns one of each and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "virtualboard/board_records.h"
#include "virtualboard/target_memory.h"

namespace vboard {

class UartLine;

// Faults a test (or a curious user) can ask for.
struct BoardFaults {
  bool noBoard = false;           // open fails with FT_DEVICE_NOT_FOUND
  bool silentTarget = false;      // target never drives MISO (reads the pull-up, 1)
  int unplugAfterTransfers = -1;  // after this many opens succeed (and that session closes),
                                  // the board is gone
  // After this many writes, the FT232R lets its lines go for a moment
  // before the next one, as another program's requests (normal mode, then
  // bit-bang again) would (-1: never): the target leaves programming mode.
  int releasedAfterWrites = -1;
  // Another chip on the board: what Read Signature answers.
  std::array<std::uint8_t, 3> signature{0x1E, 0x95, 0x02};
  // A flash cell with a stuck bit: page writes leave these bits of the byte
  // at this address 0 (mask 0: no such cell).
  int stuckLowAddress = -1;
  std::uint8_t stuckLowMask = 0;
  // Wiring that is marginal above this pin rate: page loads clocked faster
  // lose bit 0 of each high byte, and EEPROM writes bit 0 of their byte
  // (0: no such fault).
  std::uint32_t dropsBitsAboveRate = 0;
  // The FT232R's bit-bang pace, pin bytes per second per unit of rate...
  int pinBytesPerRateUnit = ftdi::kMeasuredPinPace;
  // ...or, with a seed, uneven pin states as FTDI's errata describe: each
  // lasts between 1/16 of the baud period and a whole one (pin_pace.h).
  std::optional<std::uint64_t> unevenPaceSeed{};
};

class VirtualBoard {
 public:
  // `nvmFolder` holds "flash.bin" (32,768 raw bytes), "eeprom.bin" (1,024 raw
  // bytes) and "fuses.txt"; each is created with factory contents (erased,
  // low 0xE1, high 0x99, lock 0xFF) when absent.
  explicit VirtualBoard(std::filesystem::path nvmFolder, BoardFaults faults = {});
  ~VirtualBoard();
  VirtualBoard(const VirtualBoard&) = delete;
  VirtualBoard& operator=(const VirtualBoard&) = delete;

  // The chip as seen over USB.
  ftdi::FtdiDriver& driver();

  // Target state.
  std::uint8_t fuseLow() const;
  std::uint8_t fuseHigh() const;
  std::uint8_t lockBits() const;
  const std::array<std::uint8_t, kFlashBytes>& flash() const;
  const std::array<std::uint8_t, kEepromBytes>& eeprom() const;
  // What the program left in the EEPROM when it stopped: the chip keeps it,
  // so the board does, on disk as well (when it differs).
  // Bytes beyond the EEPROM's 1,024 are not the chip's and are left out.
  void keepEeprom(const std::vector<std::uint8_t>& bytes);
  // Why a change of the flash, EEPROM, fuses or lock bits since the last
  // call could not be stored in the folder (the line already said on
  // stderr), or nothing. The front end that caused the change fails it with
  // this, so that a program that was not stored never reads as done.
  std::optional<std::string> takeSaveFailure();
  // Reads flash, EEPROM, fuses and lock bits from the folder again: another
  // program may have programmed the chip since this board was made, and the
  // one who holds board.lock is the only one who touches those files.
  void reloadMemory();
  std::uint8_t pinState() const;  // what the pins show now
  std::uint8_t bitMode() const;
  bool targetInReset() const;  // RESET low, or the chip in bit-bang with RESET low

  // True while the target runs its program: the chip is in its normal mode
  // (bit mode 0, RESET released and pulled up by the board) and a board is
  // present. RESET low or any bit-bang mode holds it.
  bool targetRunning() const;
  // Called whenever targetRunning() changes (the device process starts or
  // stops the AVR core here). Called on the thread that drove the change.
  void setRunListener(std::function<void(bool running)> listener);

  // Records for tests.
  const std::vector<ChipCall>& calls() const;
  const std::vector<PinWrite>& pinWrites() const;
  const std::vector<Instruction>& instructions() const;
  const std::vector<std::string>& violations() const;  // timing and protocol violations
  void clearRecords();
  // Calls, pin writes and instructions are recorded while this is on (the
  // default); a long-running device process may turn it off. Violations are
  // always kept.
  void setRecording(bool on);

  // The wall-time source of the virtual clock, in nanoseconds of a monotonic
  // clock; empty goes back to std::chrono::steady_clock. Tests use a clock
  // they step by hand so that nothing depends on the machine's speed.
  void setWallClock(std::function<std::int64_t()> wallNanos);
  // The caller keeps the chip's time (the USB emulation with the chip's
  // timing): it hands every write to the chip at the moment the bytes reach
  // the pins, and `now` tells that moment. The clock then books no blocking
  // time of its own, so nothing is counted twice. Empty goes back to the
  // wall clock plus the booked time.
  void setTimeKeptOutside(std::function<std::int64_t()> now);

  // The chip's side of its data path, for a front end that keeps its time:
  // samples in the read FIFO, and how long the written byte `ahead` places
  // after the next one takes.
  std::size_t samplesWaiting() const;
  std::int64_t nanosPerWrittenByte(std::size_t ahead = 0) const;
  // Asynchronous bit-bang's samples (see ft232r_chip.h): on for a front end
  // that reads them; those due up to `until`, or `count` of them where no
  // time is kept.
  void sampleInAsyncMode(bool on);
  void sampleIdlePinsUntil(std::int64_t until);
  void sampleIdlePins(std::size_t count);

  const std::filesystem::path& nvmFolder() const;

  // The target's UART pins as the front end that runs its program wires
  // them (uart_line.h), or none; and, in the chip's UART mode, what reached
  // its RXD into its read FIFO.
  void setUartLine(UartLine* line);
  void receiveUart();

  // The FT232R's bit-bang pace from now on, as the faults' two fields give
  // it: for a device whose USB clients each bring their own.
  void setPinPace(int pinBytesPerRateUnit, std::optional<std::uint64_t> unevenPaceSeed);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The folder of TORVIK_VIRTUAL_BOARD, else a folder under the user's state
// directory ($XDG_STATE_HOME or ~/.local/state)/torvik/virtual-board.
std::filesystem::path DefaultNvmFolder();

}  // namespace vboard
