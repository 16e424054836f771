// The programming commands' lines on the console: bars that line up, an
// error that interrupts a phase, and the file name a message carries, which
// may hold any byte a user's shell lets through.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/shown_name.h"
#include "isp/flash_upload.h"
#include "shell/cli/console.h"
#include "shell/cli/console_command_ui.h"
#include "shell/cli/console_hex_loader_view.h"
#include "shell/cli/console_progress_view.h"
#include "shell/cli/file_replace.h"
#include "shell/cli/hex_file_problem.h"
#include "shell/cli/progress_line.h"

namespace {

TEST(ProgressBarLine, EveryPhaseStartsItsBarInTheSameColumnWithAPercentage) {
  struct Case {
    const char* label;
    int pages;
    int maximum;
    const char* percent;
  };
  // The percentage is cut off, not rounded: 255 of 256 pages is 99.6 and shows 99, so 100 appears
  // only when the pages are complete. 9 of 3 pages is held at 100, and a maximum of 0 gives 0
  // instead of a division by zero. Each expected text is six bytes wide, padded on the left.
  const std::vector<Case> cases = {
      {"schreiben", 0, 3, "   0 %"},     {"prüfen", 1, 3, "  33 %"}, {"lesen", 128, 256, "  50 %"},
      {"schreiben", 255, 256, "  99 %"}, {"prüfen", 3, 3, " 100 %"}, {"lesen", 9, 3, " 100 %"},
      {"schreiben", 0, 0, "   0 %"},
  };
  for (const Case& c : cases) {
    const std::string line =
        cli::ProgressBarLine({c.label, c.pages, c.maximum, c.pages * 128, c.maximum * 128, 1});
    const std::size_t open = line.find('[');
    ASSERT_NE(open, std::string::npos) << line;
    // Counts columns, not bytes. "prüfen" with its four spaces is 10 columns but 11 bytes in
    // UTF-8, so size() would report a misaligned bar where there is none.
    EXPECT_EQ(base::ShownWidth(line.substr(0, open)), 10u) << line;
    const std::size_t close = line.find(']');
    // The distance between the brackets is one more than the 16 cells between them.
    EXPECT_EQ(close - open, 17u) << "a bar of 16: " << line;
    EXPECT_EQ(line.compare(close + 1, 6, c.percent), 0) << line;
    EXPECT_LT(base::ShownWidth(line), 80u) << line;
  }
  // Half the pages fill 8 of the 16 cells, and 0.25 s is shown as 0,3 with a decimal comma.
  EXPECT_EQ(cli::ProgressBarLine({"prüfen", 2, 4, 256, 512, 0.25}),
            "prüfen    [########........]  50 %    2/4 Seiten    256/512 Bytes  0,3 s");
}

// The read-back of a two-page file fails at its second page: the window's
// box comes while the phase runs, its " Fehler" after.
std::string FailedVerify(bool terminal) {
  std::ostringstream out;
  cli::Console console(out, terminal);
  cli::ConsoleCommandUi ui(console);
  // The view reads the time through a lambda that captures this variable by reference, so
  // assigning to it moves the clock and the seconds in the output are exact.
  double now = 0;
  // The list holds the bytes the file has in each page, 144 in total. After page one the view
  // therefore reports 128 bytes, and the short second page does not count as a full 128.
  cli::ConsoleProgressView view(console, {128, 16}, [&] { return now; });
  view.setStatusText(isp::kUploadVerifying);
  view.setProgressMaximum(2);
  now = 0.5;
  view.setProgressPosition(1);
  // The ui and the view write through the same console, which is how the box can end the view's
  // open bar before its own text appears.
  ui.showErrorBox("Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91");
  // This call and the reset below must print nothing more: the expected outputs end with the error
  // line.
  view.setStatusText(isp::kUploadFailed);
  view.setProgressPosition(0);  // the release resets the window's bar
  return out.str();
}

TEST(ConsoleProgressView, AnErrorInAPhaseComesOnceAfterItsBar) {
  EXPECT_EQ(FailedVerify(false),
            "prüfen: 1/2 Seiten, 128 Bytes, 0,5 s\n"
            "Fehler: Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91\n");
  // The bar and the percentage follow the pages, 1 of 2, and not the bytes, since 128 of 144 would
  // be 88 %.
  const std::string bar =
      "prüfen    [########........]  50 %    1/2 Seiten    128/144 Bytes  0,5 s";
  // "\r" returns to the start of the line and "\033[K" clears what is left of the old text. The
  // bar at 1 of 2 pages is expected twice: once as progress, then again with the newline that
  // closes it, so the error starts on a fresh line.
  EXPECT_EQ(FailedVerify(true),
            "\rprüfen    [................]   0 %    0/2 Seiten      0/144 Bytes  0,0 s\033[K"
            "\r" +
                bar + "\033[K\r" + bar +
                "\033[K\n"
                "Fehler: Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91\n");
}

TEST(ShownName, ControlsBecomePicturesAndBrokenBytesTheMissingCharacter) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  // Invalid UTF-8 gives one U+FFFD (EF BF BD) per byte, not per sequence: the overlong slash
  // becomes two and the surrogate three. C2 9B is valid UTF-8 but encodes a C1 control, so it
  // becomes a single U+FFFD. Some literals are split in two because a \x escape takes in all hex
  // digits that follow, and "\x9B31m" would not be the byte 9B followed by "31m".
  const std::vector<Case> cases = {
      {"plain", "firmware.hex", "firmware.hex"},
      {"UTF-8 stays", "prüfung €.hex", "prüfung €.hex"},
      {"four bytes", "\xF0\x9F\x94\xA7.hex", "\xF0\x9F\x94\xA7.hex"},
      {"an escape sequence", "a\x1B[2Jb", "a␛[2Jb"},
      {"a title sequence with BEL", "\x1B]0;x\x07", "␛]0;x␇"},
      {"line ends and TAB", "a\nb\rc\td", "a␊b␍c␉d"},
      {"DEL and BS", "a\x7F\x08", "a␡␈"},
      {"C1 CSI in UTF-8",
       "a\xC2\x9B"
       "31m",
       "a\xEF\xBF\xBD"
       "31m"},
      {"a byte that is no UTF-8",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a cut sequence", "a\xC3", "a\xEF\xBF\xBD"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a C1 byte alone", "\x9B", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const std::string shown = base::ShownName(c.name);
    EXPECT_EQ(shown, c.shown) << c.what;
    // The pictures and U+FFFD must pass through unchanged, so a name that is converted at two
    // levels still reads the same.
    EXPECT_EQ(base::ShownName(shown), shown) << c.what << ": shown once is shown for good";
  }
}

TEST(ConsoleHexLoaderView, ARefusedFileIsNamedShownSafely) {
  struct Case {
    std::string path;
    std::string message;
    std::string line;
  };
  // The path is put in front unless the message already names the file, as "/tmp/x.hex ist eine
  // FIFO" does. The file called "Zeile" shows why comparing beginnings is not enough: "Zeile 2:
  // Prüfsumme falsch" starts with the same letters but does not name the file, so the path must
  // still be added.
  const std::vector<Case> cases = {
      {"kaputt.hex", "Zeile 3: Prüfsumme falsch", "Fehler: kaputt.hex: Zeile 3: Prüfsumme falsch"},
      {"leer.hex", "Die Datei ist leer: kein Ende-Satz (:00000001FF)",
       "Fehler: leer.hex: Die Datei ist leer: kein Ende-Satz (:00000001FF)"},
      {"/tmp/x.hex", "/tmp/x.hex ist eine FIFO, keine HEX-Datei",
       "Fehler: /tmp/x.hex ist eine FIFO, keine HEX-Datei"},
      {"\x1B[31mrot.hex", "Zeile 1: Satz zu kurz für seine Felder",
       "Fehler: ␛[31mrot.hex: Zeile 1: Satz zu kurz für seine Felder"},
      {"a\nb", "a\nb ist ein Ordner, keine HEX-Datei",
       "Fehler: a␊b ist ein Ordner, keine HEX-Datei"},
      {"Zeile", "Zeile 2: Prüfsumme falsch", "Fehler: Zeile: Zeile 2: Prüfsumme falsch"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    cli::Console console(out, false);
    cli::ConsoleHexLoaderView view(c.path, console);
    view.showMessage(c.message);
    EXPECT_EQ(out.str(), c.line + "\n");
  }
}

TEST(FileNames, EveryMessageThatNamesTheFileShowsItSafely) {
  const std::string name = "gibt-es-nicht/\x1B[2J.hex";
  EXPECT_EQ(cli::FileProblem(name, ENOENT), "gibt-es-nicht/␛[2J.hex: die Datei gibt es nicht");
  // Relies on the working directory having no folder of this name; the escape sequence is in the
  // file part of the path.
  EXPECT_EQ(cli::FileReplacement(name).problem(),
            "gibt-es-nicht/␛[2J.hex: den Ordner gibt es nicht");
  // A path that ends in a slash leaves no file name, which is reported as a problem of its own,
  // again with the control character as its picture.
  EXPECT_EQ(cli::FileReplacement("\x1B/").problem(), "␛/: kein Dateiname");
}

TEST(ConsoleCommandUi, AFailedOpenIsFollowedByWhatToCheckAndNothingElseIs) {
  struct Case {
    const char* box;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"FT_Open - Device not found...", "Fehler: FT_Open - Device not found...\nHinweis: prüfen\n"},
      {"FT_Open - Device not opened...",
       "Fehler: FT_Open - Device not opened...\nHinweis: prüfen\n"},
      {"FT_Write - General IO error...", "Fehler: FT_Write - General IO error...\n"},
      {"Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91",
       "Fehler: Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    cli::Console console(out, false);
    int asked = 0;
    // The hint is a callback that runs when it is needed; it returns the line without a newline,
    // and the output has one after it.
    cli::ConsoleCommandUi ui(console, [&] {
      ++asked;
      return std::string("Hinweis: prüfen");
    });
    ui.showErrorBox(c.box);
    EXPECT_EQ(out.str(), c.shown);
    // Beyond the text, the callback must have run exactly once for a failed open and not at all
    // for other errors, so a hint that is fetched and then thrown away would fail here.
    EXPECT_EQ(asked, c.shown.find("Hinweis") != std::string::npos ? 1 : 0) << c.box;
  }
}

}  // namespace
