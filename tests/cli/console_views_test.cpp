// The console side of the programming commands: what a log and a terminal
// see for the calls the upload makes on its view, and the error box.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "isp/flash_upload.h"
#include "shell/cli/console.h"
#include "shell/cli/console_command_ui.h"
#include "shell/cli/console_progress_view.h"
#include "shell/cli/progress_line.h"

namespace {

// The calls ProgramFlash makes for a three-page file that verifies, with a
// clock that moves 0.5 s per page.
std::string UploadOf(bool terminal) {
  std::ostringstream out;
  cli::Console console(out, terminal);
  double now = 100;
  // Pages of 128, 128 and 44 bytes from the file.
  cli::ConsoleProgressView view(console, {128, 128, 44}, [&] { return now; });
  view.setStatusText(isp::kUploadRunning);
  view.setProgressMaximum(3);
  for (int p = 1; p <= 3; ++p) {
    now += 0.5;
    view.setProgressPosition(p);
  }
  view.setStatusText(isp::kUploadVerifying);
  view.setProgressMaximum(3);
  view.setProgressPosition(0);
  now += 0.25;
  view.setProgressPosition(3);
  view.setStatusText(isp::kUploadOk);
  view.setProgressPosition(0);  // the release resets the window's bar
  EXPECT_TRUE(view.succeeded());
  return out.str();
}

TEST(ConsoleProgressView, ALogGetsOneLinePerPhase) {
  EXPECT_EQ(UploadOf(false),
            "schreiben: 3/3 Seiten, 300 Bytes, 1,5 s\n"
            "prüfen: 3/3 Seiten, 300 Bytes, 0,3 s\n");
}

TEST(ConsoleProgressView, ATerminalGetsTheBarRedrawnInPlace) {
  const std::string shown = UploadOf(true);
  EXPECT_NE(shown.find("\rschreiben [##########......]  66 %    2/3 Seiten    256/300 "
                       "Bytes  1,0 s\033[K"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\rprüfen    [################] 100 %    3/3 Seiten    300/300 Bytes  "
                       "0,3 s\033[K\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.back(), '\n') << "the bar's line is ended, the prompt starts afresh";
}

TEST(ConsoleCommandUi, AnErrorEndsTheBarFirst) {
  std::ostringstream out;
  cli::Console console(out, true);
  cli::ConsoleCommandUi ui(console);
  console.progress("schreiben [#.....]");
  ui.showErrorBox("FT_Write - General IO error...");
  ui.showErrorBox("");
  EXPECT_EQ(out.str(),
            "\rschreiben [#.....]\033[K\n"
            "Fehler: FT_Write - General IO error...\n"
            "Fehler\n");
  EXPECT_EQ(ui.boxes(), 2);
}

TEST(ProgressLine, TheLongestBarFitsEightyColumns) {
  cli::Progress longest{"schreiben", 256, 256, 32768, 32768, 599.94};
  std::string line = cli::ProgressBarLine(longest);
  EXPECT_LT(line.size(), 80u) << line;
}

TEST(ProgressLine, SecondsRoundToTenths) {
  EXPECT_EQ(cli::SecondsText(0), "0,0 s");
  EXPECT_EQ(cli::SecondsText(0.04), "0,0 s");
  EXPECT_EQ(cli::SecondsText(12.96), "13,0 s");
  EXPECT_EQ(cli::SecondsText(-1), "0,0 s");
}

}  // namespace
