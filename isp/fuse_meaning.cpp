// The fuse and lock bit tables of the ATmega32. The board carries an 8 MHz
// crystal; which frequency a crystal mode gives is the crystal's, the CKSEL
// range only says what the oscillator is set up for.
#include "isp/fuse_meaning.h"

#include <cstdio>

namespace isp {
namespace {

bool Programmed(std::uint8_t byte, int bit) {
  return ((byte >> bit) & 1) == 0;
}

std::string Hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// BOOTSZ1..0 = 11, 10, 01, 00: 256, 512, 1024, 2048 words, ending at the
// flash's last word 0x3FFF.
int BootSectionWords(std::uint8_t high) {
  return 256 << (3 - ((high >> 1) & 0x03));
}

}  // namespace

int BootSectionStartWord(std::uint8_t high) {
  return 0x4000 - BootSectionWords(high);
}

std::string ClockMeaning(std::uint8_t low, std::uint8_t high) {
  const int cksel = low & 0x0F;
  switch (cksel) {
    case 0x0:
      return "externer Takt an XTAL1";
    case 0x1:
      return "interner RC-Oszillator 1 MHz";
    case 0x2:
      return "interner RC-Oszillator 2 MHz";
    case 0x3:
      return "interner RC-Oszillator 4 MHz";
    case 0x4:
      return "interner RC-Oszillator 8 MHz";
    case 0x5:
      return "externer RC-Oszillator bis 0,9 MHz";
    case 0x6:
      return "externer RC-Oszillator 0,9 bis 3 MHz";
    case 0x7:
      return "externer RC-Oszillator 3 bis 8 MHz";
    case 0x8:
      return "externer RC-Oszillator 8 bis 12 MHz";
    case 0x9:
      return "externer Uhrenquarz 32,768 kHz";
    default:
      break;
  }
  // 1010..1111: crystal or ceramic resonator. With CKOPT programmed the
  // oscillator swings rail to rail and takes 1 to 16 MHz; otherwise CKSEL3..1
  // pick the range.
  std::string range;
  if (Programmed(high, 4)) {
    range = "1 bis 16 MHz (CKOPT programmiert)";
  } else if ((cksel >> 1) == 0x5) {
    range = "0,4 bis 0,9 MHz";
  } else if ((cksel >> 1) == 0x6) {
    range = "0,9 bis 3 MHz";
  } else {
    range = "3 bis 8 MHz";
  }
  return "externer Quarz " + range + ", auf dem Board 8 MHz";
}

std::string BrownOutMeaning(std::uint8_t low) {
  if (!Programmed(low, 6)) return "Brown-out-Erkennung aus";
  return std::string("Brown-out-Erkennung an, bei ") + (Programmed(low, 7) ? "4,0 V" : "2,7 V");
}

std::string BootSectionMeaning(std::uint8_t high) {
  const int start = BootSectionStartWord(high);
  return "Boot-Bereich " + std::to_string(BootSectionWords(high)) + " Wörter ab Wort " +
         Hex4(start) + " (Byte " + Hex4(2 * start) + ")";
}

std::string ResetVectorMeaning(std::uint8_t high) {
  if (!Programmed(high, 0)) return "Reset-Vektor 0x0000 (Anwendung)";
  const int start = BootSectionStartWord(high);
  return "Reset-Vektor Wort " + Hex4(start) + " (Byte " + Hex4(2 * start) + ", Bootloader)";
}

std::string InterfaceMeaning(std::uint8_t high) {
  std::string text = Programmed(high, 6) ? "JTAG an" : "JTAG aus";
  text += Programmed(high, 7) ? ", On-Chip-Debug an" : ", On-Chip-Debug aus";
  text += Programmed(high, 5) ? ", serielle Programmierung an" : ", serielle Programmierung aus";
  text += Programmed(high, 3) ? ", EEPROM bleibt beim Löschen erhalten"
                              : ", EEPROM wird beim Löschen gelöscht";
  return text;
}

namespace {

// BLBx2..1 for one section: 11 free, 10 no SPM write, 00 no SPM write and no
// LPM read from the other section, 01 no LPM read from the other section.
std::string BootLockPair(int pair, const char* section) {
  switch (pair) {
    case 0x3:
      return std::string(section) + " frei";
    case 0x2:
      return std::string(section) + ": SPM darf nicht schreiben";
    case 0x0:
      return std::string(section) + ": SPM darf nicht schreiben, LPM nicht lesen";
    default:
      return std::string(section) + ": LPM darf nicht lesen";
  }
}

}  // namespace

std::string LockMeaning(std::uint8_t lock) {
  std::string text;
  switch (lock & 0x03) {
    case 0x3:
      text = "keine Sperre";
      break;
    case 0x2:
      text = "weiteres Programmieren gesperrt";
      break;
    case 0x0:
      text = "Programmieren und Lesen gesperrt";
      break;
    default:
      text = "LB2..1 = 01 (kein gültiger Modus)";
      break;
  }
  return text + "; " + BootLockPair((lock >> 2) & 0x03, "Anwendungsbereich") + ", " +
         BootLockPair((lock >> 4) & 0x03, "Boot-Bereich");
}

}  // namespace isp
