// --all's logic without boards: which boards a listing and --device give,
// under which names and file names, and the shared lines they draw.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/shown_name.h"
#include "shell/cli/board_lines.h"
#include "shell/cli/board_targets.h"
#include "shell/cli/progress_line.h"

namespace {

using cli::BoardTarget;

ftdi::ChipListing Listing(const std::vector<std::string>& serials) {
  ftdi::ChipListing listing;
  listing.reached = true;
  for (const std::string& serial : serials) listing.chips.push_back({"FTDI", "FT232R", serial});
  return listing;
}

// Every board once, under a name and file name of its own, and reached as
// the driver reaches it: by serial number and its place among the chips
// with that number, or by its place on the bus when it has none.
TEST(BoardTargets, EveryChipIsOneBoardWithANameAndAFileOfItsOwn) {
  struct Expected {
    std::string name;
    std::string tag;
    std::string serial;
    int index;
  };
  struct Row {
    const char* what;
    std::vector<std::string> listed;
    std::vector<std::string> named;
    std::vector<Expected> boards;
  };
  const std::vector<Row> rows = {
      {"every chip", {"A1", "B2"}, {}, {{"A1", "A1", "A1", 0}, {"B2", "B2", "B2", 0}}},
      {"clones with one serial number",
       {"A502", "B2", "A502"},
       {},
       {{"A502", "A502", "A502", 0}, {"B2", "B2", "B2", 0}, {"A502 (2)", "A502-2", "A502", 1}}},
      {"a chip without one, by its place",
       {"A1", ""},
       {},
       {{"A1", "A1", "A1", 0}, {"FT232R 2", "FT232R-2", "", 1}}},
      {"a serial number no file name may hold",
       {"../x/y", "___x_y"},
       {},
       {{"../x/y", "___x_y", "../x/y", 0}, {"___x_y", "___x_y-2", "___x_y", 0}}},
      {"named, in their order, each once",
       {"A1", "B2", "C3"},
       {"C3", "A1", "C3"},
       {{"C3", "C3", "C3", 0}, {"A1", "A1", "A1", 0}}},
      {"named but not attached", {"A1"}, {"Z9"}, {{"Z9", "Z9", "Z9", 0}}},
      {"named clones",
       {"A502", "B2", "A502"},
       {"A502"},
       {{"A502", "A502", "A502", 0}, {"A502 (2)", "A502-2", "A502", 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<BoardTarget> boards =
        cli::BoardTargetsOf(Listing(row.listed), {"libftdi", "ignored"}, row.named);
    ASSERT_EQ(boards.size(), row.boards.size());
    for (std::size_t k = 0; k < boards.size(); ++k) {
      EXPECT_EQ(boards[k].name, row.boards[k].name) << k;
      EXPECT_EQ(boards[k].fileTag, row.boards[k].tag) << k;
      EXPECT_EQ(boards[k].choice.driver, "libftdi") << k;
      EXPECT_EQ(boards[k].choice.device, row.boards[k].serial) << k;
      EXPECT_EQ(boards[k].index, row.boards[k].index) << k;
    }
  }
}

TEST(BoardTargets, TheVirtualDriverServesItsOneBoard) {
  const auto boards = cli::BoardTargetsOf(Listing({""}), {"virtual", ""}, {"A1", "B2"});
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].name, "virtuelles Board");
  EXPECT_EQ(boards[0].fileTag, "virtuell");
  EXPECT_EQ(boards[0].choice.driver, "virtual");
  EXPECT_EQ(cli::BoardTargetsOf(Listing({}), {"virtual", ""}, {}).size(), 1u)
      << "its open says why it is out of reach";
}

TEST(BoardTargets, ReadNamesEachBoardsFileAfterIt) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"klasse.hex", "klasse-A1.hex"},
      {"klasse.HEX", "klasse-A1.hex"},
      {"klasse", "klasse-A1.hex"},
      {"dir.hex/k.ihx", "dir.hex/k.ihx-A1.hex"},
      {"/tmp/.hex", "/tmp/.hex-A1.hex"},
      {"a/b/c.hex", "a/b/c-A1.hex"},
      {"x/", "x/"},
      {"", ""},
  };
  for (const auto& [file, expected] : rows) {
    EXPECT_EQ(cli::BoardFileName(file, "A1"), expected) << file;
  }
}

// A board's bar: 256 pages and minutes still fit after a serial number on
// an 80-column line.
TEST(BoardLines, ABoardsBarLeavesRoomForItsName) {
  cli::Progress progress{"schreiben", 256, 256, 32768, 32768, 125.5};
  EXPECT_EQ(cli::BoardProgressLine(progress),
            "schreiben [################] 100 %  256/256 Seiten  125,5 s");
  progress = {"prüfen", 1, 4, 128, 502, 0.25};
  EXPECT_EQ(cli::BoardProgressLine(progress),
            "prüfen    [####............]  25 %    1/4 Seiten  0,3 s");
}

// On a terminal every board keeps its line, redrawn in place and never
// wider than the terminal; a finished line stands above them all.
TEST(BoardLines, ATerminalRedrawsEachBoardsLineInPlace) {
  std::ostringstream out;
  cli::BoardLines lines(out, true, {"A1", "LONGSERIAL"}, 40);
  const std::size_t drawn = out.str().size();
  EXPECT_EQ(out.str(), "A1          \033[K\nLONGSERIAL  \033[K\n");
  lines.progress(0, {"schreiben", 1, 4, 128, 502, 0.1});
  // Two lines up, the first board's line clipped to 39 columns, two down.
  EXPECT_EQ(out.str().substr(drawn),
            "\033[2A\rA1          schreiben [####............\033[K\033[2B\r");
  const std::size_t before = out.str().size();
  lines.line(1, "Fehler: keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)");
  EXPECT_EQ(out.str().substr(before),
            "\033[2A\rLONGSERIAL: Fehler: keine Antwort vom ATmega32 (Versorgung, Verbindung und "
            "Takt prüfen)\033[K\n"
            "\rA1          schreiben [####............\033[K\n"
            "\rLONGSERIAL  Fehler: keine Antwort vom A\033[K\n");
  EXPECT_FALSE(lines.linesLost());
}

TEST(BoardLines, ALogGetsEachFinishedLineAfterItsBoard) {
  std::ostringstream out;
  cli::BoardLines lines(out, false, {"A1", "B\x1B[2J"}, 80);
  lines.progress(0, {"schreiben", 1, 4, 128, 502, 0.1});
  lines.line(1, "Flash: ok");
  lines.line(0, "schreiben: 4/4 Seiten, 502 Bytes, 0,3 s");
  EXPECT_EQ(out.str(), "B␛[2J: Flash: ok\nA1: schreiben: 4/4 Seiten, 502 Bytes, 0,3 s\n");

  cli::BoardLineSink sink(lines, 0);
  sink.line("Fehler: FT_Write - General IO error...");
  sink.line("Fehler: zweiter");
  EXPECT_EQ(sink.reason(), "FT_Write - General IO error...") << "the first error is the reason";
}

TEST(BoardLines, TextIsClippedByCharactersNotBytes) {
  EXPECT_EQ(cli::ClippedText("prüfen [##]", 3), "prü");
  EXPECT_EQ(cli::ClippedText("prü", 3), "prü");
  EXPECT_EQ(cli::ClippedText("ab", 0), "");
}

}  // namespace
