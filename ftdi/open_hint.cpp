/*
 * Turns the recorded reason for a failed open into one line of German advice. OpenHintLine puts
 * the prefix in front of whatever Text picks for the problem. Text has no default branch: the
 * specific problems return a finished sentence from their case, and what falls out of the switch
 * gets the general question at the end. No state is kept, so the line depends on the failure
 * passed in alone.
 */
#include "ftdi/open_hint.h"

namespace ftdi {
namespace {

// Trying without hardware: the other driver and the process it talks to.
constexpr char kWithoutBoard[] = "TORVIK_FTDI=virtual und ein laufendes virtual-board";
// Continues a sentence after a colon, hence the infinitives and the missing full stop.
constexpr char kUdevRule[] =
    "die udev-Regel 60-torvik-ftdi.rules einrichten, den Benutzer in die Gruppe plugdev "
    "aufnehmen und neu anmelden";

std::string Text(const OpenFailure& failure) {
  switch (failure.problem) {
    case OpenProblem::kNoChip:
      // Wrapped in std::string first, because two character pointers cannot be joined with +.
      return std::string("kein FT232R am USB gefunden: ist das Board angesteckt? Ohne Board: ") +
             kWithoutBoard;
    case OpenProblem::kNoChipWithSerial:
      // The detail goes in unchecked, so whoever reports this problem has to fill it: "A1" gives
      // "... Seriennummer A1 angesteckt ...".
      return "kein FT232R mit der Seriennummer " + failure.detail +
             " angesteckt (torvik list zeigt die angesteckten)";
    case OpenProblem::kNoPermission:
      return std::string("keine Berechtigung für den FT232R am USB: ") + kUdevRule;
    case OpenProblem::kHeldElsewhere:
      return "ein anderes Programm hält den FT232R: dieses Programm beenden und noch einmal "
             "versuchen";
    case OpenProblem::kClaimRefused:
      return "der libusb-Ersatz gibt den FT232R nicht frei: " + failure.detail;
    case OpenProblem::kNoUsb:
      // Here the detail is optional, and an empty one drops its brackets too.
      return "USB lässt sich nicht durchsuchen" +
             (failure.detail.empty() ? std::string() : " (" + failure.detail + ")") +
             "; ohne Board: " + kWithoutBoard;
    case OpenProblem::kChipFailed:
      return "der FT232R lässt sich nicht öffnen" +
             (failure.detail.empty() ? std::string() : " (libftdi: " + failure.detail + ")") +
             ": das Board ab- und wieder anstecken";
    case OpenProblem::kNoVirtualBoard:
      return "mit TORVIK_FTDI=virtual muss virtual-board laufen (build/bin/virtual-board &); "
             "für ein echtes Board TORVIK_FTDI nicht setzen";
    case OpenProblem::kVirtualBoardBusy:
      return "das virtuelle Board bedient gerade ein anderes Programm: dieses beenden oder warten "
             "und noch einmal versuchen";
    case OpenProblem::kUnsafeSocketFolder:
      return "das virtuelle Board wird nicht benutzt: " + failure.detail;
    case OpenProblem::kUnknownDriver:
      return "TORVIK_FTDI=" + failure.detail +
             " ist kein Treiber (libftdi oder virtual; nicht gesetzt: libftdi)";
    // Breaks instead of returning, to reach the question below that names the usual causes
    // together.
    case OpenProblem::kNone:
      break;
  }
  return std::string(
             "ist das Board angesteckt, hält kein anderes Programm den FT232R, sind die "
             "udev-Regel 60-torvik-ftdi.rules und die Gruppe plugdev eingerichtet? Ohne "
             "Board: ") +
         kWithoutBoard;
}

}  // namespace

std::string OpenHintLine(const OpenFailure& failure) {
  return "Hinweis: " + Text(failure);
}

}  // namespace ftdi
