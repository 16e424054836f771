/*
 * Words the failures of a HEX load as German text and returns each as a string; showing it is left
 * to the caller. Faults tied to a line begin with the prefix from Line, while the texts about the
 * file as a whole do without it. RecordFaultMessage turns the fault code, set by the record check
 * or by the address check in LoadHexLines, into a sentence. Nothing is kept between calls.
 */
#include "isp/hex_load_messages.h"

#include <cinttypes>
#include <cstdio>

#include "isp/atmega32.h"

namespace isp {

namespace {

std::string Line(int lineNumber) {
  return "Zeile " + std::to_string(lineNumber) + ": ";
}

std::string TypeHex(std::uint8_t type) {
  // Two digits and the terminating zero: a byte never needs more, and type 6 gives "06".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", type);
  return text;
}

}  // namespace

// `type` counts only for the two type faults: on an earlier fault the caller's record may still
// hold the type of the line before.
std::string RecordFaultMessage(int lineNumber, HexRecordCheck check, std::uint8_t type,
                               std::uint64_t address) {
  switch (check.fault) {
    case HexFault::kNone:
      break;
    case HexFault::kTooShort:
      return Line(lineNumber) + "Satz zu kurz für seine Felder";
    case HexFault::kNoRecordMark:
      return Line(lineNumber) + "Satz beginnt nicht mit \":\"";
    case HexFault::kNotHexDigit:
      return Line(lineNumber) + "Zeichen " + std::to_string(check.column) + " ist keine Hexziffer";
    case HexFault::kTooLong:
      return Line(lineNumber) + "Satz länger als seine Byteanzahl";
    case HexFault::kBadChecksum:
      return Line(lineNumber) + "Prüfsumme falsch";
    case HexFault::kUnknownType:
      return Line(lineNumber) + "unbekannte Satzart " + TypeHex(type);
    case HexFault::kBadCountForType:
      return Line(lineNumber) + "falsche Byteanzahl für Satzart " + TypeHex(type);
    case HexFault::kOutsideFlash: {
      char text[24];
      // The 4 is only a minimum width: 0x8000 prints four digits, 0x810400 all six, and even 16
      // digits fit the buffer.
      std::snprintf(text, sizeof text, "0x%04" PRIX64, address);
      return Line(lineNumber) + "Adresse " + text +
             " liegt außerhalb des Flash (0x0000 bis 0x7FFF)";
    }
    case HexFault::kOutsideEeprom: {
      // An EEPROM file's addresses start at 0 (.eep) or at avr-gcc's 0x810000.
      char text[24];
      std::snprintf(text, sizeof text, "0x%04" PRIX64, address);
      // The address picks the range shown: 0x810400 gets the high one, 0x0400 the low one.
      return Line(lineNumber) + "Adresse " + text + " liegt außerhalb des EEPROM " +
             (address >= kEepromFileBase ? "(0x810000 bis 0x8103FF)" : "(0x0000 bis 0x03FF)");
    }
    case HexFault::kFuseLockSignature: {
      char text[24];
      std::snprintf(text, sizeof text, "0x%04" PRIX64, address);
      return Line(lineNumber) + "Adresse " + text +
             ": Fuses, Lock-Bits oder Signatur (avr-gcc .fuse, .lock, .signature) schreibt torvik "
             "nicht aus einer Datei (avr-objcopy -R .fuse -R .lock -R .signature lässt sie weg)";
    }
  }
  // Every fault above returns its own text, so kNone is the one named value that ends here.
  return Line(lineNumber) + "Satz fehlerhaft";
}

std::string ReadErrorMessage(int lineNumber) {
  return Line(lineNumber) + "Lesefehler";
}

std::string MixedMemoriesMessage(int lineNumber) {
  return Line(lineNumber) +
         "Daten ab 0x0000 und ab 0x810000: Flash und EEPROM in einer Datei, keine EEPROM-Datei";
}

std::string MissingEndMessage(int linesRead) {
  // With no line read there is no last line to name.
  if (linesRead == 0) return "Die Datei ist leer: kein Ende-Satz (:00000001FF)";
  return "Die Datei endet nach Zeile " + std::to_string(linesRead) +
         " ohne Ende-Satz (:00000001FF)";
}

std::string NotAFileMessage(const std::string& path, base::FileKind kind) {
  return path + " " + base::KindText(kind) + ", keine HEX-Datei";
}

std::string TooLargeMessage(const std::string& path, std::uint64_t bytes) {
  return path + " ist mit " + std::to_string(bytes) +
         " Bytes zu groß für eine HEX-Datei des 32-KB-Flash";
}

}  // namespace isp
