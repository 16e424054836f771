// What the commands' lines look like to the user who runs the `torvik`
// program: the bar and the error of a failed phase, and a file name that
// carries control characters.
#include "ftdi/remote/remote_ftdi_driver.h"
#include "tests/cli/board_fixture.h"
#include "tests/support/recorded_notes.h"

namespace {

using namespace cli_test;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(BoardCommands, AFailedVerifyOnATerminalEndsItsBarOnceAndThenSaysWhy) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const std::string other = write(
      "other.hex",
      Lines({DataRecord(0x0000, FirstPage()), DataRecord(0x0080, Bytes(16, 0x91)), kEndRecord}));
  const ToolRun run = torvik({"verify", other}, true);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string error = "Fehler: Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91\r\n";
  ASSERT_EQ(Count(run.err, error), 1u) << run.err;
  const std::size_t errorAt = run.err.find(error);
  EXPECT_NE(run.err.rfind("\rprüfen    [", errorAt), std::string::npos) << "the bar first";
  EXPECT_EQ(run.err.find("prüfen    [", errorAt), std::string::npos)
      << "and not again after it: " << run.err;
  EXPECT_EQ(run.err.compare(errorAt + error.size(), std::string::npos, "Prüfen: Fehler\r\n"), 0)
      << run.err;
}

TEST_F(BoardCommands, AFileNameWithControlCharactersIsShownAsTheirPictures) {
  const std::string broken =
      write("kaputt\x1B]0;x\x07.hex",
            Lines({DataRecord(0x0000, Bytes(16, 0x55)), DataRecord(0x0010, Bytes(16, 0x55)),
                   ":0100200000EE", kEndRecord}));
  const std::string shown = (files_.path() / "kaputt␛]0;x␇.hex").string();
  const ToolRun refused = torvik({"flash", broken});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(HasLine(refused.err, "Fehler: " + shown + ": Zeile 3: Prüfsumme falsch"))
      << refused.err;
  EXPECT_EQ(refused.err.find('\x1B'), std::string::npos) << "nothing for the terminal to obey";

  const ToolRun missing = torvik({"verify", file("fehlt\n.hex").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(HasLine(missing.err, "Fehler: " + (files_.path() / "fehlt␊.hex").string() +
                                       ": die Datei gibt es nicht"))
      << missing.err;

  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const std::string saved = file("gelesen\x1B[2J.hex").string();
  const ToolRun read = torvik({"read", saved});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(HasLineStarting(read.err, (files_.path() / "gelesen␛[2J.hex: 0x0000 bis ").string()))
      << read.err;
  EXPECT_EQ(read.err.find('\x1B'), std::string::npos) << read.err;
}

// One row per reason the virtual driver's open fails: the box's line, then
// the one line that says what to check, then the command's result.
TEST_F(BoardCommands, AFailedOpenSaysWhatToCheckInOneLine) {
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver holder(notes);  // another program on the board
  ftdi::FtHandle held = nullptr;
  holder.beginHold();
  ASSERT_EQ(holder.open(0, &held), ftdi::FT_OK);
  ASSERT_EQ(holder.close(held), ftdi::FT_OK);  // still holding it
  const ToolRun busy = torvik({"info"});
  holder.endHold();

  stopDevice();
  const ToolRun none = torvik({"fuses", "boot"});
  ::setenv("TORVIK_FTDI", "serial-cable", 1);
  const ToolRun unknown = torvik({"flash", firmware_});
  ::setenv("TORVIK_FTDI", "virtual", 1);

  struct Row {
    const char* what;
    const ToolRun& run;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"busy",
       busy,
       {"Fehler: FT_Open - Device not opened...",
        "Hinweis: das virtuelle Board bedient gerade ein anderes Programm: dieses beenden oder "
        "warten und noch einmal versuchen",
        "Info: Fehler"}},
      {"no virtual board",
       none,
       {"Fehler: FT_Open - Device not found...",
        "Hinweis: mit TORVIK_FTDI=virtual muss virtual-board laufen (build/bin/virtual-board &); "
        "für ein echtes Board TORVIK_FTDI nicht setzen",
        "Fuses: Bootloader 0x3C00: Fehler"}},
      {"unknown driver",
       unknown,
       {firmware_ + ": 40 Bytes bis Adresse 0x7807, 241 Seiten",
        "Fehler: FT_Open - Other error ...",
        "Hinweis: TORVIK_FTDI=serial-cable ist kein Treiber (libftdi oder virtual; nicht "
        "gesetzt: libftdi)",
        "Flash: Fehler"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.run.status, 1) << row.what;
    EXPECT_EQ(LinesOf(row.run.err), row.lines) << row.what << ": " << row.run.err;
  }
}

// terminal and monitor, asked for the virtual board's port with none running,
// say which port they take instead and what to check.
TEST_F(BoardCommands, WithoutAVirtualBoardThePortCommandsSayWhatToCheck) {
  stopDevice();
  const fs::path here = fs::current_path();
  fs::current_path(files_.path());  // no TORVIK.ini
  const ToolRun run = torvik({"monitor", "--for", "0,1"});
  fs::current_path(here);
  const std::vector<std::string> lines = LinesOf(run.err);
  ASSERT_GE(lines.size(), 2u) << run.err;
  EXPECT_EQ(lines[0], "kein virtuelles Board gefunden, daher COM1");
  EXPECT_EQ(lines[1],
            "Hinweis: mit TORVIK_FTDI=virtual muss virtual-board laufen (build/bin/virtual-board "
            "&); für ein echtes Board TORVIK_FTDI nicht setzen");
}

// The device process's own words, as a user who starts it by hand reads
// them; its first line on stdout stays the one scripts read.
TEST_F(BoardCommands, TheVirtualBoardSpeaksGermanAndKeepsItsPortLine) {
  const ToolRun usage = RunTool(VIRTUAL_BOARD_EXE, {"--falsch"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err.rfind("Aufruf: " + std::string(VIRTUAL_BOARD_EXE) + " [--unpaced]\n", 0), 0u)
      << usage.err;
  EXPECT_NE(usage.err.find("TORVIK_FTDI=virtual"), std::string::npos) << usage.err;

  // Another device on the same board folder is refused, and says why.
  const ToolRun second = RunTool(VIRTUAL_BOARD_EXE, {});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find("virtual-board: ein anderes virtual-board oder ein Programm am "
                            "libusb-Ersatz benutzt das Board in " +
                            board_.path().string() + " schon"),
            std::string::npos)
      << second.err;
}

}  // namespace
