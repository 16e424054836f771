// The ATmega32 as its serial programming interface sees the world: three
// input lines (RESET, SCK, MOSI), one output (MISO), and the flash and fuses,
// with its timing judged on the virtual clock and each broken rule recorded.
// The chip's rules this follows, and the datasheet facts behind them, are in
// docs/board-model.md.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "virtualboard/board_pins.h"
#include "virtualboard/board_records.h"
#include "virtualboard/target_memory.h"

namespace vboard {

enum class NvmChange { kFlash, kEeprom, kFuses };  // kFuses: the lock byte too

class Atmega32Target {
 public:
  static constexpr Nanos kResetToEnable = 20'000'000;   // 20 ms
  static constexpr Nanos kBusyPageWrite = 4'500'000;    // tWD_FLASH
  static constexpr Nanos kBusyFuseWrite = 4'500'000;    // tWD_FUSE
  static constexpr Nanos kBusyChipErase = 9'000'000;    // tWD_ERASE
  static constexpr Nanos kBusyEepromWrite = 9'000'000;  // tWD_EEPROM
  static constexpr std::array<std::uint8_t, 3> kSignature{0x1E, 0x95, 0x02};
  // The RC oscillator's factory calibration at 1, 2, 4 and 8 MHz, as one
  // chip of the board's batch carries them.
  static constexpr std::array<std::uint8_t, 4> kCalibration{0xAE, 0xB0, 0xAD, 0xA9};

  // `changed` is called after every write to the flash, the EEPROM, the fuses
  // or the lock bits, so the board can keep its copy on disk.
  Atmega32Target(TargetMemory& memory, BoardRecords& records,
                 std::function<void(NvmChange)> changed = {});

  // Faults: what Read Signature answers, and a bit at one byte address that
  // programs to 0 whatever the page buffer holds (mask 0: none).
  void setSignature(const std::array<std::uint8_t, 3>& signature) { signature_ = signature; }
  void setStuckLowBit(int address, std::uint8_t mask) {
    stuckAddress_ = address;
    stuckMask_ = mask;
  }
  // Marginal wiring: while `dropping` answers true, a word loaded into the
  // page buffer loses bit 0 of its high byte.
  void setDroppingLoads(std::function<bool()> dropping) { droppingLoads_ = std::move(dropping); }

  // The lines now show these levels, from `at` on.
  void lines(bool reset, bool sck, bool mosi, Nanos at);

  // The MISO output: driven only while held in reset with a running clock.
  bool drivesMiso() const;
  bool miso() const { return (outReg_ & 0x80) != 0; }

  bool inReset() const { return !reset_; }
  bool programmingEnabled() const { return programming_; }
  std::uint32_t clockHz() const { return clockHz_; }

 private:
  void resetFell(Nanos at);
  bool edgeSeen(Nanos at, bool level);
  void sckRose(Nanos at);
  void sckFell();
  std::uint8_t replyAfterThirdByte() const;
  void execute(Nanos at);
  void busyFor(Nanos at, Nanos duration, const char* what);
  void chipErase(Nanos at);
  bool lockRefuses(const char* what);
  // LB2..1: 11 mode 1, 10 mode 2, 00 mode 3. 01 is no mode of the datasheet;
  // LB2 programmed is taken to lock as mode 3 does, the safer reading.
  bool programmingLocked() const { return (memory_.lock & 0x03) != 0x03; }
  bool readingLocked() const { return (memory_.lock & 0x02) == 0; }
  void notify(NvmChange what) {
    if (changed_) changed_(what);
  }
  void violation(const std::string& text) { records_.violation(text); }

  TargetMemory& memory_;
  BoardRecords& records_;
  std::function<void(NvmChange)> changed_;

  // Lines as last seen; power-up: all released, pulled up.
  bool reset_ = true;
  bool sck_ = true;
  bool mosi_ = true;

  std::uint32_t clockHz_;
  bool armed_ = false;      // RESET fell with SCK low: the interface can start
  bool listening_ = false;  // the 20 ms have passed and the first edge came
  bool programming_ = false;
  Nanos resetFellAt_ = 0;
  Nanos lastSckChange_ = 0;  // the last change of the SCK line, seen or not
  bool seenSck_ = false;     // SCK as the target last saw it
  bool outOfStep_ = false;   // an edge was missed since RESET fell

  std::uint8_t inByte_ = 0;
  int inBits_ = 0;
  std::uint8_t outReg_ = 0;
  bool reload_ = false;  // the next falling edge loads `nextOut_`
  std::uint8_t nextOut_ = 0;
  std::array<std::uint8_t, 4> frame_{};
  int frameBytes_ = 0;
  Nanos frameStart_ = 0;

  std::array<std::uint8_t, 3> signature_ = kSignature;
  int stuckAddress_ = -1;
  std::uint8_t stuckMask_ = 0;
  std::function<bool()> droppingLoads_;

  Nanos busyUntil_ = 0;
  const char* busyWith_ = "";
  std::array<std::uint8_t, kPageBytes> pageBuffer_;
  std::uint8_t pendingLow_ = 0xFF;  // Load Program Memory Page, low byte, until its high byte
};

}  // namespace vboard
