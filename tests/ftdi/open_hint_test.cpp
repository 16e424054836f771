// The line after a failed FT_Open: for each reason a driver can tell, what
// the user has to check.
#include "ftdi/open_hint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ftdi::OpenProblem;

// Each row pairs a failure with the exact line expected for it, so any change of wording in the
// hints has to be made here as well. The rows run from the chip's own problems through the virtual
// board's to an unknown driver and, last, a failure with no known reason.
TEST(OpenHintLine, NamesWhatToCheckForEachReason) {
  struct Case {
    // Reason first, then its detail text. Where a row leaves the detail as {}, the line must read
    // well without it: kNoUsb stands here twice, once with no brackets at all and once with the
    // detail inside them.
    ftdi::OpenFailure failure;
    std::string line;
  };
  // The detail goes into the sentence unchanged: "A12345" follows "Seriennummer", and
  // "serial-cable" becomes "TORVIK_FTDI=serial-cable". kNone has no detail and gets the general
  // list of things to check.
  const std::vector<Case> cases = {
      {{OpenProblem::kNoChip, {}},
       "Hinweis: kein FT232R am USB gefunden: ist das Board angesteckt? Ohne Board: "
       "TORVIK_FTDI=virtual und ein laufendes virtual-board"},
      {{OpenProblem::kNoChipWithSerial, "A12345"},
       "Hinweis: kein FT232R mit der Seriennummer A12345 angesteckt (torvik list zeigt die "
       "angesteckten)"},
      {{OpenProblem::kNoPermission, {}},
       "Hinweis: keine Berechtigung für den FT232R am USB: die udev-Regel 60-torvik-ftdi.rules "
       "einrichten, den Benutzer in die Gruppe plugdev aufnehmen und neu anmelden"},
      {{OpenProblem::kHeldElsewhere, {}},
       "Hinweis: ein anderes Programm hält den FT232R: dieses Programm beenden und noch einmal "
       "versuchen"},
      {{OpenProblem::kClaimRefused, "/b/board.lock ist eine FIFO; bitte entfernen"},
       "Hinweis: der libusb-Ersatz gibt den FT232R nicht frei: /b/board.lock ist eine FIFO; "
       "bitte entfernen"},
      {{OpenProblem::kNoUsb, {}},
       "Hinweis: USB lässt sich nicht durchsuchen; ohne Board: TORVIK_FTDI=virtual und ein "
       "laufendes virtual-board"},
      {{OpenProblem::kNoUsb, "libusb_get_device_list() failed"},
       "Hinweis: USB lässt sich nicht durchsuchen (libusb_get_device_list() failed); ohne Board: "
       "TORVIK_FTDI=virtual und ein laufendes virtual-board"},
      {{OpenProblem::kChipFailed, "unable to set latency timer"},
       "Hinweis: der FT232R lässt sich nicht öffnen (libftdi: unable to set latency timer): das "
       "Board ab- und wieder anstecken"},
      {{OpenProblem::kNoVirtualBoard, {}},
       "Hinweis: mit TORVIK_FTDI=virtual muss virtual-board laufen (build/bin/virtual-board &); "
       "für ein echtes Board TORVIK_FTDI nicht setzen"},
      {{OpenProblem::kVirtualBoardBusy, {}},
       "Hinweis: das virtuelle Board bedient gerade ein anderes Programm: dieses beenden oder "
       "warten und noch einmal versuchen"},
      {{OpenProblem::kUnsafeSocketFolder, "/tmp/torvik-1000 gehört einem anderen Benutzer"},
       "Hinweis: das virtuelle Board wird nicht benutzt: /tmp/torvik-1000 gehört einem anderen "
       "Benutzer"},
      {{OpenProblem::kUnknownDriver, "serial-cable"},
       "Hinweis: TORVIK_FTDI=serial-cable ist kein Treiber (libftdi oder virtual; nicht gesetzt: "
       "libftdi)"},
      {{OpenProblem::kNone, {}},
       "Hinweis: ist das Board angesteckt, hält kein anderes Programm den FT232R, sind die "
       "udev-Regel 60-torvik-ftdi.rules und die Gruppe plugdev eingerichtet? Ohne Board: "
       "TORVIK_FTDI=virtual und ein laufendes virtual-board"},
  };
  for (const Case& c : cases) {
    // The loop does not stop at a mismatch, since EXPECT_EQ lets the test go on, so one run shows
    // each row that differs.
    const std::string line = ftdi::OpenHintLine(c.failure);
    EXPECT_EQ(line, c.line);
    // Adjacent literals in the table are joined without a break, so a long hint is still a single
    // line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
