// The board tool's commands as a script runs them: the `torvik` program
// itself, with TORVIK_FTDI=virtual and a virtual-board device process of its
// own, no display and no Qt platform. Judged by the exit status, one line on
// stderr, and the flash and fuses the board keeps in its folder.
#include "tests/cli/board_fixture.h"

namespace {

using namespace cli_test;

TEST_F(BoardCommands, FlashProgramsTheBoardWithoutADisplay) {
  const ToolRun run = torvik({"flash", firmware_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Flash: ok")) << run.err;
  EXPECT_TRUE(boardFlash() == FirmwareImage());
  EXPECT_EQ(run.out, "");
  // A log gets plain lines: no bar redrawn with carriage returns.
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
  EXPECT_TRUE(HasLineStarting(run.err, "schreiben: 241/241 Seiten, 40 Bytes, ")) << run.err;
  EXPECT_TRUE(HasLineStarting(run.err, "prüfen: 241/241 Seiten, 40 Bytes, ")) << run.err;
}

TEST_F(BoardCommands, OnATerminalTheBarCountsPagesAndBytes) {
  const ToolRun run = torvik({"flash", firmware_}, true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\rschreiben [################] 100 %  241/241 Seiten     40/40 Bytes"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\rprüfen    ["), std::string::npos) << "under the first: " << run.err;
  EXPECT_TRUE(HasLine(run.err, "Flash: ok")) << run.err;
}

TEST_F(BoardCommands, EachPresetWritesItsFuses) {
  struct Row {
    const char* name;
    const char* line;
    const char* fuses;
  };
  for (const Row& row :
       {Row{"intern8", "Fuses: Interner Oszillator 8 MHz: ok", "low=0xA4\nhigh=0xDF\nlock=0xFF\n"},
        Row{"boot", "Fuses: Bootloader 0x3C00: ok", "low=0xBF\nhigh=0xDA\nlock=0xFF\n"},
        Row{"extern", "Fuses: Externer Quarz: ok", "low=0xBF\nhigh=0xDF\nlock=0xFF\n"}}) {
    const ToolRun run = torvik({"fuses", row.name});
    EXPECT_EQ(run.status, 0) << row.name << ": " << run.err;
    EXPECT_TRUE(HasLine(run.err, row.line)) << run.err;
    EXPECT_EQ(boardFuses(), row.fuses) << row.name;
  }
}

TEST_F(BoardCommands, InfoTellsTheFactoryChipApart) {
  const ToolRun factory = torvik({"info"});
  EXPECT_EQ(factory.status, 0) << factory.err;
  EXPECT_TRUE(HasLine(factory.err, "Signatur:   1E 95 02  ATmega32")) << factory.err;
  EXPECT_TRUE(HasLine(factory.err,
                      "Fuse low:   0xE1  Takt: interner RC-Oszillator 1 MHz; "
                      "Brown-out-Erkennung aus"))
      << factory.err;

  ASSERT_EQ(torvik({"fuses", "boot"}).status, 0);
  const ToolRun boot = torvik({"info"});
  EXPECT_EQ(boot.status, 0) << boot.err;
  EXPECT_TRUE(HasLine(boot.err,
                      "Fuse high:  0xDA  Boot-Bereich 1024 Wörter ab Wort 0x3C00 (Byte 0x7800); "
                      "Reset-Vektor Wort 0x3C00 (Byte 0x7800, Bootloader)"))
      << boot.err;
  EXPECT_TRUE(HasLine(boot.err,
                      "Lock-Bits:  0xFF  keine Sperre; Anwendungsbereich frei, Boot-Bereich frei"))
      << boot.err;
  EXPECT_EQ(boardFuses(), "low=0xBF\nhigh=0xDA\nlock=0xFF\n") << "info writes nothing";
}

TEST_F(BoardCommands, VerifyComparesWithoutWriting) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const ToolRun run = torvik({"verify", firmware_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Prüfen: ok")) << run.err;
  EXPECT_TRUE(boardFlash() == FirmwareImage());
}

// read, then flash what was read: the board is unchanged, and srec_cat,
// avr-objcopy and the tool's own verify read the file as the same flash.
TEST_F(BoardCommands, ReadThenFlashRoundTrip) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const Flash before = boardFlash();

  const std::string saved = file("saved.hex").string();
  const ToolRun read = torvik({"read", saved});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(HasLine(read.err, "Lesen: ok")) << read.err;
  EXPECT_TRUE(HasLine(read.err, saved + ": 0x0000 bis 0x7807 geschrieben, dahinter nur 0xFF"))
      << read.err;

  const std::string srec = file("srec.bin").string();
  ASSERT_EQ(std::system((std::string(SREC_CAT) + " '" + saved +
                         "' -Intel -fill 0xFF 0x0000 0x8000 -o '" + srec + "' -Binary")
                            .c_str()),
            0);
  EXPECT_TRUE(ReadBinary(srec) == before);
  // objcopy fills nothing after the last record: the file's bytes up to the
  // last programmed one, the rest being 0xFF on the chip.
  if (std::string(AVR_OBJCOPY).empty()) {
    ADD_FAILURE() << "avr-objcopy not found (Debian: binutils-avr)";
  } else {
    const std::string objcopy = file("objcopy.bin").string();
    ASSERT_EQ(std::system((std::string(AVR_OBJCOPY) + " -I ihex -O binary '" + saved + "' '" +
                           objcopy + "'")
                              .c_str()),
              0);
    const Flash copied = ReadBinary(objcopy);
    ASSERT_EQ(copied.size(), 0x7808u);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), before.begin()));
  }

  EXPECT_EQ(torvik({"verify", saved}).status, 0);
  const ToolRun again = torvik({"flash", saved});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(boardFlash() == before);
}

TEST_F(BoardCommands, ListShowsTheVirtualBoard) {
  const ToolRun run = torvik({"list"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = LinesOf(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find("virtuelles Board"), std::string::npos) << run.err;

  stopDevice();
  const ToolRun none = torvik({"list"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_TRUE(HasLine(none.err, "kein FT232R gefunden")) << none.err;
}

// With TORVIK_FTDI=virtual, --all serves the one virtual board; without
// its device process its open fails and says what to start.
TEST_F(BoardCommands, AllServesTheVirtualBoard) {
  const ToolRun run = torvik({"flash", "--all", firmware_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(boardFlash() == FirmwareImage());
  EXPECT_TRUE(HasLine(run.err, "virtuelles Board: Flash: ok")) << run.err;
  EXPECT_TRUE(HasLineStarting(run.err, "virtuelles Board   ok   ")) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Flash: 1 von 1 Board ok")) << run.err;

  const ToolRun read = torvik({"read", "--all", file("klasse.hex").string()});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(fs::exists(file("klasse-virtuell.hex"))) << read.err;

  stopDevice();
  const ToolRun none = torvik({"info", "--all"});
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_TRUE(HasLineStarting(none.err,
                              "virtuelles Board: Hinweis: mit TORVIK_FTDI=virtual muss "
                              "virtual-board laufen"))
      << none.err;
  EXPECT_TRUE(HasLineStarting(none.err, "virtuelles Board  Fehler: FT_Open")) << none.err;
  EXPECT_TRUE(HasLine(none.err, "Info: 0 von 1 Board ok")) << none.err;
}

TEST_F(BoardCommands, HelpAndVersionAnswerOnStdout) {
  const ToolRun help = torvik({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Aufruf: torvik", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const ToolRun version = torvik({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "KELDRA TORVIK Version V1.3\n");
}

// One row per way a command fails: its exit status, the one message that
// says why, and that the board kept its flash and fuses.
TEST_F(BoardCommands, FailuresSayWhyAndLeaveTheBoardAlone) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const Flash flashed = boardFlash();
  const std::string fuses = boardFuses();
  const std::string refused = write(
      "refused.hex", Lines({DataRecord(0x0000, Bytes(16, 0x55)), ":0100100000EE", kEndRecord}));
  const std::string other = write(
      "other.hex",
      Lines({DataRecord(0x0000, FirstPage()), DataRecord(0x0080, Bytes(16, 0x91)), kEndRecord}));

  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"RefusedFile", {"flash", refused}, 1, "Fehler: " + refused + ": Zeile 2: Prüfsumme falsch"},
      {"MissingFile",
       {"flash", file("none.hex").string()},
       1,
       "Fehler: " + file("none.hex").string() + ": die Datei gibt es nicht"},
      {"EmptyFileName", {"verify", ""}, 1, "Fehler: \"\": kein Dateiname"},
      {"VerifyMismatch",
       {"verify", other},
       1,
       "Fehler: Prüfen: Adresse 0x0080 enthält 0x90 statt 0x91"},
      {"UnknownPreset",
       {"fuses", "intern1"},
       2,
       "torvik: fuses: unbekannte Voreinstellung intern1 (extern, intern8 oder boot)"},
      {"MissingPreset",
       {"fuses"},
       2,
       "torvik: fuses: die Voreinstellung fehlt (extern, intern8 oder boot)"},
      {"MissingFileName", {"flash"}, 2, "torvik: flash: die HEX-Datei fehlt"},
      {"ExtraArgument", {"info", "now"}, 2, "torvik: info: zu viele Argumente: now"},
      {"UnknownCommand", {"erase"}, 2, "torvik: unbekannter Befehl: erase"},
      {"UnknownOption", {"--force", "flash", firmware_}, 2, "torvik: unbekannte Option: --force"},
      {"DeviceWithoutSerial", {"info", "--device"}, 2, "torvik: --device: die Seriennummer fehlt"},
  };
  for (const Row& row : rows) {
    const ToolRun run = torvik(row.args);
    EXPECT_EQ(run.status, row.status) << row.name << ": " << run.err;
    EXPECT_TRUE(HasLine(run.err, row.line)) << row.name << ": " << run.err;
    if (row.status == 1) {
      // The last line says how the command ended, a refused file included.
      const std::string last = row.args[0] == "flash" ? "Flash: Fehler\n" : "Prüfen: Fehler\n";
      EXPECT_TRUE(run.err.size() >= last.size() &&
                  run.err.compare(run.err.size() - last.size(), last.size(), last) == 0)
          << row.name << ": " << run.err;
    }
    EXPECT_TRUE(boardFlash() == flashed) << row.name;
    EXPECT_EQ(boardFuses(), fuses) << row.name;
  }
}

TEST_F(BoardCommands, NoBoardFailsEachCommandWithTheWindowsBox) {
  stopDevice();
  const std::string earlier = write("out.hex", ":00000001FF\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"flash", firmware_},
                                               {"verify", firmware_},
                                               {"fuses", "intern8"},
                                               {"read", earlier},
                                               {"info"}}) {
    const ToolRun run = torvik(args);
    EXPECT_EQ(run.status, 1) << args[0] << ": " << run.err;
    EXPECT_TRUE(HasLine(run.err, "Fehler: FT_Open - Device not found..."))
        << args[0] << ": " << run.err;
  }
  EXPECT_EQ(ReadText(earlier), ":00000001FF\n") << "a failed read leaves the file as it was";
  for (const auto& entry : fs::directory_iterator(files_.path())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
  }
}

// A flash cell that lost its value while the board was off: verify finds it.
TEST_F(BoardCommands, AChangedCellFailsVerify) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  stopDevice();
  Flash flash = boardFlash();
  flash[0x7803] = 0x00;
  std::ofstream(board_.path() / "flash.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(flash.data()),
             static_cast<std::streamsize>(flash.size()));
  startDevice();

  const ToolRun run = torvik({"verify", firmware_});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Fehler: Prüfen: Adresse 0x7803 enthält 0x00 statt 0xC3"))
      << run.err;
  EXPECT_TRUE(HasLine(run.err, "Prüfen: Fehler")) << run.err;
}

// A low fuse that asks for an external clock the board does not have: the
// chip is deaf to programming, as on the bench.
TEST_F(BoardCommands, ADeafChipGetsNoAnswer) {
  stopDevice();
  std::ofstream(board_.path() / "fuses.txt") << "low=0xE0\nhigh=0x99\n";
  startDevice();

  const ToolRun run = torvik({"info"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(
      run.err, "Fehler: keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)"))
      << run.err;
  EXPECT_TRUE(HasLine(run.err, "Info: Fehler")) << run.err;
  EXPECT_EQ(boardFuses(), "low=0xE0\nhigh=0x99\n");
}

// A chip in lock mode 3 gives only 0xFF: read and verify say so instead of
// saving or comparing that, info shows the lock, a fuse preset is not "ok"
// since the chip keeps its fuses, and flash erases the chip, lock and all.
TEST_F(BoardCommands, ALockedChipIsRefusedByReadAndVerifyAndFlashUnlocksIt) {
  stopDevice();
  std::ofstream(board_.path() / "fuses.txt") << "low=0xE1\nhigh=0x99\nlock=0xFC\n";
  startDevice();
  const std::string locked =
      "Fehler: Lock-Bits 0xFC: der Chip ist gegen Auslesen gesperrt (Modus 3), der Flash liest "
      "sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf";

  const ToolRun info = torvik({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(HasLine(info.err,
                      "Lock-Bits:  0xFC  Programmieren und Lesen gesperrt; Anwendungsbereich "
                      "frei, Boot-Bereich frei"))
      << info.err;

  const fs::path saved = file("saved.hex");
  const ToolRun read = torvik({"read", saved.string()});
  EXPECT_EQ(read.status, 1) << read.err;
  EXPECT_TRUE(HasLine(read.err, locked)) << read.err;
  EXPECT_TRUE(HasLine(read.err, "Lesen: Fehler")) << read.err;
  EXPECT_FALSE(fs::exists(saved));

  const ToolRun verify = torvik({"verify", firmware_});
  EXPECT_EQ(verify.status, 1) << verify.err;
  EXPECT_TRUE(HasLine(verify.err, locked)) << verify.err;
  EXPECT_TRUE(HasLine(verify.err, "Prüfen: Fehler")) << verify.err;

  // A locked chip echoes the fuse writes but keeps its fuses: no "ok".
  const ToolRun fuses = torvik({"fuses", "intern8"});
  EXPECT_EQ(fuses.status, 1) << fuses.err;
  EXPECT_TRUE(HasLine(fuses.err,
                      "Fehler: die Fuses lesen sich als low 0xE1, high 0x99 statt 0xA4, 0xDF "
                      "(Lock-Bits 0xFC: der Chip ist gesperrt; torvik flash löscht ihn und hebt "
                      "die Sperre auf)"))
      << fuses.err;
  EXPECT_TRUE(HasLine(fuses.err, "Fuses: Interner Oszillator 8 MHz: Fehler")) << fuses.err;
  EXPECT_EQ(boardFuses(), "low=0xE1\nhigh=0x99\nlock=0xFC\n");

  const ToolRun flash = torvik({"flash", firmware_});
  EXPECT_EQ(flash.status, 0) << flash.err;
  EXPECT_EQ(boardFuses(), "low=0xE1\nhigh=0x99\nlock=0xFF\n");
  EXPECT_EQ(torvik({"read", saved.string()}).status, 0);
}

TEST_F(BoardCommands, AFileThatCannotBeWrittenFailsTheRead) {
  const std::string nowhere = file("missing-folder/saved.hex").string();
  const ToolRun run = torvik({"read", nowhere});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Fehler: " + nowhere + ": den Ordner gibt es nicht")) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Lesen: Fehler")) << run.err;
  EXPECT_EQ(run.err.find("lesen:"), std::string::npos) << "the board is not read for nothing";
}

// Ctrl+C stops a command at its next chip call; the target is let go, so the
// next command finds the board as usual, and a read writes no file.
TEST_F(BoardCommands, CtrlCStopsTheCommandAndLetsTheBoardGo) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const std::string earlier = write("saved.hex", ":00000001FF\n");

  const ToolRun run = torvik({"read", earlier}, true, "lesen     [");
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Fehler: abgebrochen")) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Lesen: Fehler")) << run.err;
  EXPECT_EQ(run.err.find("256/256"), std::string::npos) << "stopped before the end: " << run.err;
  EXPECT_EQ(ReadText(earlier), ":00000001FF\n");
  for (const auto& entry : fs::directory_iterator(files_.path())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
  }

  const ToolRun after = torvik({"verify", firmware_});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(boardFlash() == FirmwareImage());
}

}  // namespace
