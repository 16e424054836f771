// The ATmega32 as the board tool programs it, once for every isp/ file and
// the command line's texts: its signature and flash, the fuse bits, the
// clock sources CKSEL selects and their start-up times, the lock modes and
// the lock bytes they make, and the waits its serial programming needs. A programmed fuse or lock
// bit reads 0.
#pragma once

#include <array>
#include <cstdint>

namespace isp {

using Signature = std::array<std::uint8_t, 3>;
inline constexpr Signature kAtmega32Signature{0x1E, 0x95, 0x02};

inline constexpr int kFlashSize = 32768;  // 32 KB of flash
inline constexpr int kFlashWords = kFlashSize / 2;
// 1 KB of EEPROM, erased (0xFF) by Chip Erase unless EESAVE is programmed.
// The datasheet groups it in pages of 4 bytes; serial programming writes
// it a byte at a time.
inline constexpr int kEepromSize = 1024;
inline constexpr int kEepromPageBytes = 4;
// Where avr-gcc's files put the EEPROM: the .eeprom section's load address
// in an ELF file and in a HEX file made from all of it.
inline constexpr std::uint32_t kEepromFileBase = 0x810000;

// The crystal the board carries: the low fuse's crystal modes run the
// ATmega32 at this frequency.
inline constexpr std::int32_t kBoardCrystalHz = 8'000'000;

constexpr bool BitProgrammed(std::uint8_t byte, int bit) {
  return ((byte >> bit) & 1) == 0;
}

// Low fuse: BODLEVEL BODEN SUT1 SUT0 CKSEL3..0.
inline constexpr int kBodlevelBit = 7;  // programmed: brown-out at 4.0 V, else 2.7 V
inline constexpr int kBodenBit = 6;
inline constexpr std::uint8_t kCkselMask = 0x0F;

// High fuse: OCDEN JTAGEN SPIEN CKOPT EESAVE BOOTSZ1 BOOTSZ0 BOOTRST.
inline constexpr int kOcdenBit = 7;
inline constexpr int kJtagenBit = 6;
inline constexpr int kSpienBit = 5;
inline constexpr int kCkoptBit = 4;
inline constexpr int kEesaveBit = 3;
inline constexpr int kBootszShift = 1;  // two bits
inline constexpr int kBootrstBit = 0;

// BOOTSZ1..0 = 11, 10, 01, 00: 256, 512, 1024, 2048 words at the top of the
// flash, ending at its last word.
constexpr int BootSectionWords(std::uint8_t high) {
  return 256 << (3 - ((high >> kBootszShift) & 0x03));
}
constexpr int BootSectionStartWord(std::uint8_t high) {
  return kFlashWords - BootSectionWords(high);
}

// The clock sources of CKSEL3..0.
enum class ClockSource { kExternalClock, kInternalRc, kExternalRc, kLowFrequencyCrystal, kCrystal };
struct ClockSelect {
  ClockSource source;
  // The frequencies the source is set up for; the internal RC oscillator
  // runs at the one it names, and 0 as the lower end means "up to".
  std::int32_t lowHz;
  std::int32_t highHz;
};
inline constexpr std::array<ClockSelect, 16> kClockSelects{{
    {ClockSource::kExternalClock, 0, 0},               // 0000, on XTAL1
    {ClockSource::kInternalRc, 1'000'000, 1'000'000},  // 0001, the factory's (low fuse 0xE1)
    {ClockSource::kInternalRc, 2'000'000, 2'000'000},
    {ClockSource::kInternalRc, 4'000'000, 4'000'000},
    {ClockSource::kInternalRc, 8'000'000, 8'000'000},
    {ClockSource::kExternalRc, 0, 900'000},  // 0101
    {ClockSource::kExternalRc, 900'000, 3'000'000},
    {ClockSource::kExternalRc, 3'000'000, 8'000'000},
    {ClockSource::kExternalRc, 8'000'000, 12'000'000},
    {ClockSource::kLowFrequencyCrystal, 32'768, 32'768},  // 1001, for a watch crystal
    {ClockSource::kCrystal, 400'000, 900'000},            // 101x
    {ClockSource::kCrystal, 400'000, 900'000},
    {ClockSource::kCrystal, 900'000, 3'000'000},  // 110x
    {ClockSource::kCrystal, 900'000, 3'000'000},
    {ClockSource::kCrystal, 3'000'000, 8'000'000},  // 111x
    {ClockSource::kCrystal, 3'000'000, 8'000'000},
}};
// With CKOPT programmed the crystal oscillator swings rail to rail and takes
// 1 to 16 MHz, whatever CKSEL3..1 say.
inline constexpr ClockSelect kCrystalWithCkopt{ClockSource::kCrystal, 1'000'000, 16'000'000};

constexpr ClockSelect ClockSelectOf(std::uint8_t low, std::uint8_t high) {
  const ClockSelect select = kClockSelects[low & kCkselMask];
  if (select.source == ClockSource::kCrystal && BitProgrammed(high, kCkoptBit)) {
    return kCrystalWithCkopt;
  }
  return select;
}

// The CPU clock the low fuse selects on this board, 0 when it selects a
// source the board does not have (an external clock or RC network; the
// low-frequency oscillator, which does not start the board's 8 MHz crystal):
// such a chip has no clock and hears nothing.
constexpr std::int32_t TargetClockHz(std::uint8_t lowFuse) {
  const ClockSelect select = kClockSelects[lowFuse & kCkselMask];
  switch (select.source) {
    case ClockSource::kInternalRc:
      return select.lowHz;
    case ClockSource::kCrystal:
      return kBoardCrystalHz;
    default:
      return 0;
  }
}

// Start-up, SUT1..0 in the low fuse (and CKSEL0 for a crystal): the clock
// cycles the chip waits when it wakes from power-down or power-save, and the
// delay a reset adds on top (none where brown-out detection holds the chip
// until the supply is up). Some combinations are reserved.
inline constexpr int kSutShift = 4;  // two bits
struct StartUp {
  bool reserved;
  std::int32_t cycles;  // CK
  double resetDelayMs;  // 0: none
};
inline constexpr StartUp kReservedStartUp{true, 0, 0};
// External clock and internal RC oscillator: 6 CK; SUT 11 reserved.
inline constexpr std::array<StartUp, 4> kStartUpsSixCycles{
    {{false, 6, 0}, {false, 6, 4.1}, {false, 6, 65}, kReservedStartUp}};
inline constexpr std::array<StartUp, 4> kStartUpsExternalRc{
    {{false, 18, 0}, {false, 18, 4.1}, {false, 18, 65}, {false, 6, 4.1}}};
inline constexpr std::array<StartUp, 4> kStartUpsLowFrequencyCrystal{
    {{false, 1024, 4.1}, {false, 1024, 65}, {false, 32768, 65}, kReservedStartUp}};
// Crystal or ceramic resonator, by CKSEL0 and SUT1..0 (CKSEL0 the high bit
// of the index): 258 CK and 1K CK are for resonators, 16K CK for crystals.
inline constexpr std::array<StartUp, 8> kStartUpsCrystal{{{false, 258, 4.1},
                                                          {false, 258, 65},
                                                          {false, 1024, 0},
                                                          {false, 1024, 4.1},
                                                          {false, 1024, 65},
                                                          {false, 16384, 0},
                                                          {false, 16384, 4.1},
                                                          {false, 16384, 65}}};

constexpr StartUp StartUpOf(std::uint8_t low) {
  const int sut = (low >> kSutShift) & 0x03;
  switch (kClockSelects[low & kCkselMask].source) {
    case ClockSource::kExternalClock:
    case ClockSource::kInternalRc:
      return kStartUpsSixCycles[sut];
    case ClockSource::kExternalRc:
      return kStartUpsExternalRc[sut];
    case ClockSource::kLowFrequencyCrystal:
      return kStartUpsLowFrequencyCrystal[sut];
    case ClockSource::kCrystal:
      break;
  }
  return kStartUpsCrystal[((low & 0x01) << 2) | sut];
}

// Serial programming samples SCK with the CPU clock: each phase, high and
// low, must last more than this many CPU cycles.
constexpr int MinimumSckPhaseCycles(std::int32_t clockHz) {
  return clockHz >= 12'000'000 ? 3 : 2;
}

// Lock bits: - - BLB12 BLB11 BLB02 BLB01 LB2 LB1. LB2..1 select the memory
// lock mode: 11 mode 1 (no lock), 10 mode 2 (no further programming of flash
// and EEPROM, the fuses locked as well), 00 mode 3 (no verification either:
// every flash and EEPROM read gives 0xFF). 01 is none of the ATmega32's
// modes, yet a chip holds it once Write Lock bits programs LB2 alone; it
// counts as mode 3, the safe side (LB2 is the bit that stops reading), as in
// the board model.
inline constexpr std::uint8_t kMemoryLockMask = 0x03;
constexpr int LockModeOf(std::uint8_t lock) {
  switch (lock & kMemoryLockMask) {
    case 0x3:
      return 1;
    case 0x2:
      return 2;
    default:
      return 3;
  }
}
// False for LB2..1 = 01, which counts as a mode it is not.
constexpr bool LockModeListed(std::uint8_t lock) {
  return (lock & kMemoryLockMask) != 0x1;
}
constexpr bool ProgrammingLocked(std::uint8_t lock) {
  return LockModeOf(lock) >= 2;
}
constexpr bool ReadingLocked(std::uint8_t lock) {
  return LockModeOf(lock) == 3;
}

// The boot lock pairs BLB02..01 (the application section) and BLB12..11
// (the boot section): 11 free, 10 no SPM write, 00 no SPM write and no LPM
// read from the other section, 01 no LPM read from the other section.
enum class BootLock { kFree, kNoSpmWrite, kNoSpmWriteNoLpmRead, kNoLpmRead };
inline constexpr int kApplicationLockShift = 2;  // BLB02..01
inline constexpr int kBootLockShift = 4;         // BLB12..11
constexpr BootLock BootLockOf(std::uint8_t lock, int shift) {
  switch ((lock >> shift) & 0x03) {
    case 0x3:
      return BootLock::kFree;
    case 0x2:
      return BootLock::kNoSpmWrite;
    case 0x0:
      return BootLock::kNoSpmWriteNoLpmRead;
    default:
      return BootLock::kNoLpmRead;
  }
}

// The boot lock modes as the datasheet numbers them, 1 to 4, are the
// enumerators in their order; a lock byte from the three modes, its two top
// bits 1 as the chip reads them.
inline constexpr std::uint8_t kLockUnusedBits = 0xC0;
constexpr BootLock BootLockMode(int mode) {
  return static_cast<BootLock>(mode - 1);
}
constexpr std::uint8_t BootLockBits(BootLock lock) {
  switch (lock) {
    case BootLock::kFree:
      return 0x3;
    case BootLock::kNoSpmWrite:
      return 0x2;
    case BootLock::kNoSpmWriteNoLpmRead:
      return 0x0;
    case BootLock::kNoLpmRead:
      break;
  }
  return 0x1;
}
// `memoryMode` 1 to 3 (LB2..1 = 11, 10, 00).
constexpr std::uint8_t LockByte(int memoryMode, BootLock application, BootLock boot) {
  const int memoryBits = memoryMode == 1 ? 0x3 : memoryMode == 2 ? 0x2 : 0x0;
  return static_cast<std::uint8_t>(kLockUnusedBits | (BootLockBits(boot) << kBootLockShift) |
                                   (BootLockBits(application) << kApplicationLockShift) |
                                   memoryBits);
}
static_assert(LockByte(1, BootLock::kFree, BootLock::kFree) == 0xFF);
static_assert(LockModeOf(LockByte(2, BootLock::kFree, BootLock::kFree)) == 2);
static_assert(LockModeOf(LockByte(3, BootLock::kFree, BootLock::kFree)) == 3);
static_assert(BootLockOf(LockByte(1, BootLock::kNoLpmRead, BootLock::kNoSpmWrite),
                         kApplicationLockShift) == BootLock::kNoLpmRead);

// What the chip needs, and the busy waits the sequences give it, each well
// above its need.
inline constexpr double kResetToEnableNeedMs = 20;  // RESET low before Programming Enable
inline constexpr double kFuseWriteNeedMs = 4.5;     // tWD_FUSE
inline constexpr double kFlashWriteNeedMs = 4.5;    // tWD_FLASH, one page
inline constexpr double kEraseNeedMs = 9;           // tWD_ERASE
inline constexpr double kEepromWriteNeedMs = 9;     // tWD_EEPROM, one byte
// Each RESET level of the pulse that starts programming mode, and before
// the target is let go.
inline constexpr double kResetSettleMs = 50;
inline constexpr double kAfterEnableMs = 10;  // after Programming Enable's fourth byte
inline constexpr double kAfterFuseHighMs = 30;
inline constexpr double kAfterFuseLowMs = 10;
inline constexpr double kAfterLockBitsMs = 10;  // Write Lock bits takes tWD_FUSE too
inline constexpr double kAfterEraseMs = 10;
inline constexpr double kAfterPageMs = 20;
inline constexpr double kAfterEepromByteMs = 20;
// RESET held low for a reset of the target: it needs a few microseconds,
// the hold makes the pulse plain on a scope and for the brown-out circuit.
inline constexpr double kResetHoldMs = 20;
static_assert(kResetSettleMs > kResetToEnableNeedMs);
static_assert(kAfterFuseHighMs > kFuseWriteNeedMs && kAfterFuseLowMs > kFuseWriteNeedMs &&
              kAfterLockBitsMs > kFuseWriteNeedMs);
static_assert(kAfterEraseMs > kEraseNeedMs && kAfterPageMs > kFlashWriteNeedMs);
static_assert(kAfterEepromByteMs > kEepromWriteNeedMs);

}  // namespace isp
