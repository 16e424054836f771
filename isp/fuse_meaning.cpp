// The ATmega32's fuse and lock bit tables (atmega32.h) in the words the board
// tool shows. Which frequency a crystal mode gives is the board's crystal;
// the CKSEL range only says what the oscillator is set up for.
#include "isp/fuse_meaning.h"

#include <cstdio>

namespace isp {
namespace {

std::string Hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// `hz` in units of `unit` Hz with a decimal comma and no trailing zeros:
// 900,000 in MHz is "0,9", 32,768 in kHz "32,768".
std::string Decimal(std::int32_t hz, std::int32_t unit) {
  // unit has to be a power of ten, since its tenth is the place value of the first decimal digit.
  std::string text = std::to_string(hz / unit);
  std::int32_t rest = hz % unit;
  if (rest == 0) return text;
  text += ',';
  // Long division of the remainder. Stopping at rest 0 drops trailing zeros, while zeros before a
  // later digit stay: 1,050,000 in MHz leaves 50,000, which gives 0 at 100,000 and 5 at 10,000, so
  // "1,05".
  for (std::int32_t digit = unit / 10; digit > 0 && rest > 0; digit /= 10) {
    text += static_cast<char>('0' + rest / digit);
    rest %= digit;
  }
  return text;
}

std::string Megahertz(std::int32_t hz) {
  return Decimal(hz, 1'000'000);
}

// "0,9 bis 3 MHz", or "bis 0,9 MHz" for a range from 0.
std::string RangeText(const ClockSelect& select) {
  const std::string upTo = Megahertz(select.highHz) + " MHz";
  return select.lowHz == 0 ? "bis " + upTo : Megahertz(select.lowHz) + " bis " + upTo;
}

}  // namespace

std::string ClockMeaning(std::uint8_t low, std::uint8_t high) {
  const ClockSelect select = ClockSelectOf(low, high);
  // Only kCrystal leaves the switch; its text also needs the CKOPT note and the board's own
  // frequency.
  switch (select.source) {
    case ClockSource::kExternalClock:
      return "externer Takt an XTAL1";
    case ClockSource::kInternalRc:
      return "interner RC-Oszillator " + Megahertz(select.lowHz) + " MHz";
    case ClockSource::kExternalRc:
      return "externer RC-Oszillator " + RangeText(select);
    case ClockSource::kLowFrequencyCrystal:
      return "externer Uhrenquarz " + Decimal(select.lowHz, 1000) + " kHz";
    case ClockSource::kCrystal:
      break;
  }
  std::string range = RangeText(select);
  if (BitProgrammed(high, kCkoptBit)) range += " (CKOPT programmiert)";
  return "externer Quarz " + range + ", auf dem Board " + Megahertz(kBoardCrystalHz) + " MHz";
}

std::string StartUpMeaning(std::uint8_t low) {
  const StartUp startUp = StartUpOf(low);
  if (startUp.reserved) return "Anlauf: SUT1..0 = 11 ist für diese Taktquelle reserviert";
  // Multiples of 1024 are shortened: 16384 becomes "16K", while 258 stays "258".
  std::string cycles = startUp.cycles % 1024 == 0 ? std::to_string(startUp.cycles / 1024) + "K"
                                                  : std::to_string(startUp.cycles);
  std::string text = "Anlauf " + cycles + " CK, nach Reset ";
  if (startUp.resetDelayMs == 0) return text + "ohne Zusatzzeit (für Brown-out-Erkennung)";
  // Decimal takes whole numbers, so the delay is passed in tenths of a millisecond: 4.1 gives
  // 41.5, cut to 41, and prints as "4,1". Without the 0.5, a product just below a whole tenth
  // would lose that tenth.
  const auto tenths = static_cast<std::int32_t>(startUp.resetDelayMs * 10 + 0.5);
  return text + "zusätzlich " + Decimal(tenths, 10) + " ms";
}

// BODLEVEL matters only while detection is on, so BODEN is tested first. A programmed bit is 0:
// the low fuse 0xBF has bit 6 clear and bit 7 set, which reads as on at 2,7 V.
std::string BrownOutMeaning(std::uint8_t low) {
  if (!BitProgrammed(low, kBodenBit)) return "Brown-out-Erkennung aus";
  return std::string("Brown-out-Erkennung an, bei ") +
         (BitProgrammed(low, kBodlevelBit) ? "4,0 V" : "2,7 V");
}

// The start is counted in 16-bit words and doubled for the byte address: word 0x3C00 is byte
// 0x7800.
std::string BootSectionMeaning(std::uint8_t high) {
  const int start = BootSectionStartWord(high);
  return "Boot-Bereich " + std::to_string(BootSectionWords(high)) + " Wörter ab Wort " +
         Hex4(start) + " (Byte " + Hex4(2 * start) + ")";
}

// The boot section's size alone does not move the vector; BOOTRST has to be programmed too. High
// fuse 0xDA has bit 0 clear and starts in the boot section, 0xDF has it set and starts at 0x0000.
std::string ResetVectorMeaning(std::uint8_t high) {
  if (!BitProgrammed(high, kBootrstBit)) return "Reset-Vektor 0x0000 (Anwendung)";
  const int start = BootSectionStartWord(high);
  return "Reset-Vektor Wort " + Hex4(start) + " (Byte " + Hex4(2 * start) + ", Bootloader)";
}

// Every part after the first brings its own comma. For the high fuse 0xDA, bits 7, 6 and 3 are set
// and bit 5 is clear: JTAG and debugging off, serial programming on, EEPROM erased with the chip.
std::string InterfaceMeaning(std::uint8_t high) {
  std::string text = BitProgrammed(high, kJtagenBit) ? "JTAG an" : "JTAG aus";
  text += BitProgrammed(high, kOcdenBit) ? ", On-Chip-Debug an" : ", On-Chip-Debug aus";
  text += BitProgrammed(high, kSpienBit) ? ", serielle Programmierung an"
                                         : ", serielle Programmierung aus";
  text += BitProgrammed(high, kEesaveBit) ? ", EEPROM bleibt beim Löschen erhalten"
                                          : ", EEPROM wird beim Löschen gelöscht";
  return text;
}

namespace {

std::string BootLockText(BootLock lock, const char* section) {
  switch (lock) {
    // There is no default case, so a compiler can warn when BootLock gains a value; kNoLpmRead
    // breaks out to the return below.
    case BootLock::kFree:
      return std::string(section) + " frei";
    case BootLock::kNoSpmWrite:
      return std::string(section) + ": SPM darf nicht schreiben";
    case BootLock::kNoSpmWriteNoLpmRead:
      return std::string(section) + ": SPM darf nicht schreiben, LPM nicht lesen";
    case BootLock::kNoLpmRead:
      break;
  }
  return std::string(section) + ": LPM darf nicht lesen";
}

std::string MemoryLockText(std::uint8_t lock) {
  switch (LockModeOf(lock)) {
    case 1:
      return "keine Sperre";
    case 2:
      return "weiteres Programmieren gesperrt";
    default:
      break;
  }
  // Mode 3 and the unlisted pair 01 both end here; LockModeListed tells them apart, and only the
  // unlisted pair gets the note.
  const std::string text = "Programmieren und Lesen gesperrt";
  return LockModeListed(lock) ? text : text + " (LB2..1 = 01 gilt als Modus 3)";
}

}  // namespace

// The three lock pairs are decoded independently from the same byte; 0xFF, with nothing
// programmed, reports no lock and both sections free.
std::string LockMeaning(std::uint8_t lock) {
  return MemoryLockText(lock) + "; " +
         BootLockText(BootLockOf(lock, kApplicationLockShift), "Anwendungsbereich") + ", " +
         BootLockText(BootLockOf(lock, kBootLockShift), "Boot-Bereich");
}

}  // namespace isp
