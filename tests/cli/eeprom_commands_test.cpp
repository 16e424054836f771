// torvik eeprom write, verify and read, and the EEPROM part of the files
// flash takes (avr-gcc's ELF file, a whole program's HEX file), as a script
// runs them against the virtual board's device: judged by the exit status,
// the lines on stderr, and the eeprom.bin and flash.bin the board keeps.
#include "tests/cli/board_fixture.h"

namespace {

using namespace cli_test;

using Eeprom = std::vector<std::uint8_t>;
using isp_test::RecordText;

// Adds the EEPROM side to the shared board fixture: tests set the board's state through files in
// its folder, run the tool, and compare the folder with what they expect, so a message on stderr
// is not the sole proof.
class EepromCommands : public BoardCommands {
 protected:
  // Returns the factory contents when eeprom.bin yields nothing, so callers can index the result
  // and compare it with a 1024-byte vector without first asking whether the board has ever stored
  // an EEPROM.
  Eeprom boardEeprom() const {
    Eeprom eeprom = ReadBinary(board_.path() / "eeprom.bin");
    if (eeprom.empty()) eeprom.assign(1024, 0xFF);  // not written yet: factory
    return eeprom;
  }
  // The board as a chip with these contents would be: the device reads its
  // folder when it starts.
  void restartWith(const std::string& fuses, const Eeprom& eeprom) {
    // The stop has to come first: a device still running has already taken in its folder and would
    // not see the new files.
    stopDevice();
    // Both streams are temporaries that close at the end of their statement, so the two files are
    // complete on disk before startDevice runs.
    std::ofstream(board_.path() / "fuses.txt", std::ios::binary) << fuses;
    std::ofstream(board_.path() / "eeprom.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(eeprom.data()),
               static_cast<std::streamsize>(eeprom.size()));
    startDevice();
  }
};

// "AB", two erased bytes, "CD" from address 0x10.
const std::string kEep =
    Lines({DataRecord(0x0010, {0x41, 0x42, 0xFF, 0xFF, 0x43, 0x44}), kEndRecord});

// The two 0xFF bytes inside the data make the counts tell something: on an erased EEPROM they
// already match, so of 6 bytes 4 are written and 2 skipped.
TEST_F(EepromCommands, WriteSkipsTheBytesThatHoldTheirValueAndReadsAllBack) {
  const std::string eep = write("data.eep", kEep);
  const ToolRun first = torvik({"eeprom", "write", eep});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(HasLine(first.err, eep + ": 6 Bytes, EEPROM-Adresse 0x010 bis 0x015")) << first.err;
  EXPECT_TRUE(HasLine(first.err, "EEPROM: 4 Bytes geschrieben, 2 hatten ihren Wert schon"))
      << first.err;
  // Verification still covers all 6 bytes, including the skipped ones. The line goes on after the
  // last comma, so just its start is compared.
  EXPECT_TRUE(HasLineStarting(first.err, "prüfen: 6/6 Seiten, 6 Bytes, ")) << first.err;
  EXPECT_TRUE(HasLine(first.err, "EEPROM schreiben: ok")) << first.err;
  // Addresses 0x12 and 0x13 stay 0xFF here because that is also the file's value for them.
  Eeprom expected(1024, 0xFF);
  expected[0x10] = 0x41;
  expected[0x11] = 0x42;
  expected[0x14] = 0x43;
  expected[0x15] = 0x44;
  EXPECT_TRUE(boardEeprom() == expected);

  // Now the EEPROM holds all six values, the four written before and the two 0xFF, so a second run
  // must write nothing and still succeed.
  const ToolRun again = torvik({"eeprom", "write", eep});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(HasLine(again.err, "EEPROM: 0 Bytes geschrieben, 6 hatten ihren Wert schon"))
      << again.err;
  const ToolRun verify = torvik({"eeprom", "verify", eep});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(HasLine(verify.err, "EEPROM prüfen: ok")) << verify.err;
  // Unlike boardEeprom, boardFlash does not fill in a blank memory, so both forms of an untouched
  // flash are accepted: no contents at all, or 32768 bytes of 0xFF.
  EXPECT_TRUE(boardFlash().empty() || boardFlash() == Flash(32768, 0xFF)) << "the flash untouched";
}

TEST_F(EepromCommands, VerifyNamesTheFirstByteThatDiffers) {
  // Address 0x10 matches the file, 0x11 does not, and 0x14 and 0x15 are still 0xFF instead of 0x43
  // and 0x44. With three differences, the message must name the lowest address, not the start of
  // the data or the last mismatch.
  Eeprom held(1024, 0xFF);
  held[0x10] = 0x41;
  held[0x11] = 0x00;
  restartWith("low=0xE1\nhigh=0x99\nlock=0xFF\n", held);
  const ToolRun run = torvik({"eeprom", "verify", write("data.eep", kEep)});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Fehler: Prüfen: EEPROM-Adresse 0x011 enthält 0x00 statt 0x42"))
      << run.err;
  EXPECT_TRUE(HasLine(run.err, "EEPROM prüfen: Fehler")) << run.err;
  EXPECT_TRUE(boardEeprom() == held) << "verify writes nothing";
}

// What read saves, write takes back: from address 0, as avr-objcopy's .eep.
TEST_F(EepromCommands, ReadSavesTheWholeEepromAsAHexFileThatWriteTakesBack) {
  // One value sits at the first address and one at the last but one. The single 0xFF behind it, at
  // 0x3FF, is what read may leave out of the file; the 0xFF bytes between the two must be kept.
  Eeprom held(1024, 0xFF);
  held[0x000] = 0x12;
  held[0x3FE] = 0x34;
  restartWith("low=0xE1\nhigh=0x99\nlock=0xFF\n", held);
  const std::string saved = file("saved.eep").string();
  const ToolRun read = torvik({"eeprom", "read", saved});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(HasLine(read.err, saved + ": 0x000 bis 0x3FE geschrieben, dahinter nur 0xFF"))
      << read.err;
  // The trimming affects the file alone: the read covers the whole memory, 256 pages of 4 bytes,
  // 1024 in all.
  EXPECT_TRUE(HasLineStarting(read.err, "lesen: 256/256 Seiten, 1024 Bytes, ")) << read.err;
  EXPECT_TRUE(HasLine(read.err, "EEPROM lesen: ok")) << read.err;
  const std::string text = ReadText(saved);
  // 41 characters are the 9 of the record's head, 2 for the byte 0x12 and 30 for fifteen 0xFF
  // bytes; the checksum behind them is not compared.
  EXPECT_EQ(text.substr(0, 41), ":10000000" + std::string("12") + std::string(30, 'F'));
  // The last data record is short: 0x0F bytes from 0x03F0 reach 0x03FE, fourteen 0xFF and then
  // 0x34.
  EXPECT_NE(text.find(":0F03F000FFFFFFFFFFFFFFFFFFFFFFFFFFFF34"), std::string::npos) << text;

  const ToolRun back = torvik({"eeprom", "write", saved});
  EXPECT_EQ(back.status, 0) << back.err;
  // The file spans 0x000 to 0x3FE, which is 1023 bytes, and the EEPROM it came from still holds
  // them all.
  EXPECT_TRUE(HasLine(back.err, "EEPROM: 0 Bytes geschrieben, 1023 hatten ihren Wert schon"))
      << back.err;

  restartWith("low=0xE1\nhigh=0x99\nlock=0xFF\n", Eeprom(1024, 0xFF));
  const ToolRun empty = torvik({"eeprom", "read", saved});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(HasLine(empty.err, saved + ": das EEPROM ist leer, nur der Ende-Satz geschrieben"))
      << empty.err;
  // The same path was used for the earlier read, so the exact comparison also shows that the old
  // records are gone.
  EXPECT_EQ(ReadText(saved), ":00000001FF\r\n");
}

// The flash's file holds no EEPROM: read says what it left out.
TEST_F(EepromCommands, ReadOfTheFlashSaysHowMuchOfTheEepromIsInUse) {
  const std::string saved = file("flash.hex").string();
  const ToolRun empty = torvik({"read", saved});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(HasLine(empty.err, "EEPROM: leer (alle 1024 Bytes 0xFF)")) << empty.err;
  // This puts six bytes at 0x010 to 0x015, two of them 0xFF. The summary counts bytes that differ
  // from 0xFF, hence 4 in use with the last at 0x015.
  ASSERT_EQ(torvik({"eeprom", "write", write("data.eep", kEep)}).status, 0);
  const ToolRun used = torvik({"read", saved});
  EXPECT_EQ(used.status, 0) << used.err;
  EXPECT_TRUE(HasLine(used.err,
                      "EEPROM: 4 von 1024 Bytes nicht 0xFF, das letzte bei 0x015; nicht in dieser "
                      "Datei (torvik eeprom read liest es)"))
      << used.err;
  EXPECT_TRUE(HasLine(used.err, "Lesen: ok")) << used.err;
}

TEST_F(EepromCommands, AnElfFileGoesToTheFlashAndThenToTheEeprom) {
  const ToolRun run = torvik({"flash", ECHO_ELF});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Flash: ok")) << run.err;
  EXPECT_TRUE(HasLine(
      run.err, std::string(ECHO_ELF) + ": dazu EEPROM, 21 Bytes, EEPROM-Adresse 0x000 bis 0x014"))
      << run.err;
  EXPECT_TRUE(HasLine(run.err, "EEPROM: 21 Bytes geschrieben, 0 hatten ihren Wert schon"))
      << run.err;
  EXPECT_TRUE(HasLine(run.err, "EEPROM schreiben: ok")) << run.err;
  const std::string text = "Hallo aus dem EEPROM";
  const Eeprom eeprom = boardEeprom();
  // The text has 20 characters at 0x000 to 0x013; its terminating zero at 0x014 makes up the 21
  // bytes reported above and is checked on its own.
  EXPECT_EQ(std::string(eeprom.begin(), eeprom.begin() + 20), text);
  EXPECT_EQ(eeprom[20], 0x00);
  // Kept now, because the HEX file's flash run replaces flash.bin.
  const Flash fromElf = boardFlash();

  // The HEX route of the same build gives the same flash.
  ASSERT_EQ(torvik({"flash", ECHO_HEX}).status, 0);
  EXPECT_TRUE(boardFlash() == fromElf);
  // Verifying an ELF file checks both memories. The flash part passes, but the EEPROM part fails
  // at its first byte, 0x48 ("H") expected and 0xFF found, and one failed part is enough for
  // status 1.
  const ToolRun verify = torvik({"verify", ECHO_ELF});
  EXPECT_EQ(verify.status, 1) << "the flash's erase cleared the EEPROM: " << verify.err;
  EXPECT_TRUE(HasLine(verify.err, "Prüfen: ok")) << verify.err;
  EXPECT_TRUE(HasLine(verify.err, "Fehler: Prüfen: EEPROM-Adresse 0x000 enthält 0xFF statt 0x48"))
      << verify.err;
  EXPECT_TRUE(HasLine(verify.err, "EEPROM prüfen: Fehler")) << verify.err;

  // Given the same ELF file, eeprom write restores just the EEPROM part, after which both memories
  // match it again.
  ASSERT_EQ(torvik({"eeprom", "write", ECHO_ELF}).status, 0);
  EXPECT_EQ(torvik({"verify", ECHO_ELF}).status, 0);
}

TEST_F(EepromCommands, TheDemosElfFileFlashesAsItsHexFileDoes) {
  ASSERT_EQ(torvik({"flash", DEMO_HEX}).status, 0);
  const Flash fromHex = boardFlash();
  ASSERT_EQ(torvik({"fuses", "boot"}).status, 0);  // a chip erase comes between
  const ToolRun run = torvik({"flash", DEMO_ELF});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(boardFlash() == fromHex);
  // This ELF file has no EEPROM contents, so flash must not announce or start an EEPROM step for
  // it.
  EXPECT_FALSE(HasLineStarting(run.err, "EEPROM")) << run.err;
}

// A type 04 record sets the upper 16 address bits. After 0x0081 the next record's address 0x0000
// means 0x810000, where AVR tools place the EEPROM, so 0x5A and 0xA5 belong at EEPROM addresses 0
// and 1, not over the start of the flash.
TEST_F(EepromCommands, AWholeProgramsHexFileProgramsBothMemories) {
  const std::string whole =
      write("whole.hex", Lines({DataRecord(0x0000, FirstPage()), RecordText(0x04, 0, {0x00, 0x81}),
                                DataRecord(0x0000, {0x5A, 0xA5}), kEndRecord}));
  const ToolRun run = torvik({"flash", whole});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.err, whole + ": dazu EEPROM, 2 Bytes, EEPROM-Adresse 0x000 bis 0x001"))
      << run.err;
  EXPECT_EQ(boardFlash()[0x0F], 0x1F);
  EXPECT_EQ(boardEeprom()[0], 0x5A);
  EXPECT_EQ(boardEeprom()[1], 0xA5);
  EXPECT_EQ(torvik({"verify", whole}).status, 0);
}

// EESAVE programmed (high fuse bit 3 at 0) keeps the EEPROM through the
// flash's Chip Erase; unprogrammed, the erase clears it.
TEST_F(EepromCommands, EesaveDecidesWhetherTheEepromSurvivesFlash) {
  struct Row {
    const char* high;
    bool kept;
  };
  // 0xD7 ends in binary 0111, so bit 3 is 0 and the EEPROM is kept; 0xDF ends in 1111, so bit 3 is
  // 1 and it is erased.
  for (const Row& row : {Row{"0xD7", true}, Row{"0xDF", false}}) {
    Eeprom held(1024, 0xFF);
    held[0x100] = 0x77;
    restartWith(std::string("low=0xE1\nhigh=") + row.high + "\nlock=0xFF\n", held);
    const ToolRun run = torvik({"flash", firmware_});
    EXPECT_EQ(run.status, 0) << row.high << ": " << run.err;
    EXPECT_TRUE(boardFlash() == FirmwareImage()) << row.high;
    // The two comparisons together rule out a third state: an EEPROM changed in part equals
    // neither vector and fails one of them, whichever outcome the row expects.
    EXPECT_EQ(boardEeprom() == held, row.kept) << row.high;
    EXPECT_EQ(boardEeprom() == Eeprom(1024, 0xFF), !row.kept) << row.high;
    const ToolRun info = torvik({"info"});
    EXPECT_TRUE(
        HasLine(info.err, row.kept ? "EEPROM:     1 von 1024 Bytes nicht 0xFF, das letzte bei 0x100"
                                   : "EEPROM:     leer (alle 1024 Bytes 0xFF)"))
        << info.err;
  }
}

// The low two lock bits choose the mode: 0xFE ends in 10, which stops writing but lets the EEPROM
// be read, and 0xFC ends in 00, which stops reading too. info still succeeds in mode 3 and reports
// the EEPROM as unreadable.
TEST_F(EepromCommands, LockModesRefuseWhatTheyLock) {
  struct Row {
    const char* lock;
    std::vector<std::string> args;
    int status;
    const char* line;
  };
  const std::string eep = write("data.eep", kEep);
  const std::string saved = file("saved.eep").string();
  const std::vector<Row> rows = {
      {"0xFE",
       {"eeprom", "write", eep},
       1,
       "Fehler: Lock-Bits 0xFE: der Chip ist gegen Programmieren gesperrt (Modus 2), das EEPROM "
       "nimmt nichts an; erst das Löschen beim Flashen hebt die Sperre auf (es löscht auch das "
       "EEPROM, außer mit EESAVE)"},
      {"0xFE", {"eeprom", "read", saved}, 0, "EEPROM lesen: ok"},
      {"0xFC",
       {"eeprom", "read", saved},
       1,
       "Fehler: Lock-Bits 0xFC: der Chip ist gegen Auslesen gesperrt (Modus 3), das EEPROM liest "
       "sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf"},
      {"0xFC", {"eeprom", "verify", eep}, 1, "EEPROM prüfen: Fehler"},
      {"0xFC", {"info"}, 0, "EEPROM:     nicht lesbar (Lock-Bits Modus 3)"},
  };
  // A byte other than 0xFF makes an unwanted erase visible, which a blank EEPROM would hide.
  Eeprom held(1024, 0xFF);
  held[0] = 0x01;
  for (const Row& row : rows) {
    // Restarting for every row gives it its own lock bits and fresh contents, so no row depends on
    // the one before.
    restartWith(std::string("low=0xE1\nhigh=0x99\nlock=") + row.lock + "\n", held);
    const ToolRun run = torvik(row.args);
    EXPECT_EQ(run.status, row.status) << row.lock << " " << row.args[0] << ": " << run.err;
    EXPECT_TRUE(HasLine(run.err, row.line)) << run.err;
    EXPECT_TRUE(boardEeprom() == held);
  }
}

// Each refused file ends the command before the board is touched.
TEST_F(EepromCommands, RefusedFilesNameTheirReason) {
  const Eeprom before = boardEeprom();
  const Flash flashBefore = boardFlash();
  const std::string eep = write("data.eep", kEep);
  // The extension counts whatever its case: verify must turn away .EEP just as flash turns away
  // .eep.
  const std::string upper = write("DATA.EEP", kEep);
  // Four bytes from 0x03FE: the first two still fit, and the third falls on 0x0400, the address
  // the message names rather than the record's start.
  const std::string beyond = write("beyond.eep", Lines({DataRecord(0x03FE, Bytes(4)), kEndRecord}));
  const std::string onlyEeprom = write(
      "only.hex", Lines({RecordText(0x04, 0, {0x00, 0x81}), DataRecord(0, Bytes(2)), kEndRecord}));
  const std::string fuses =
      write("fuses.hex", Lines({DataRecord(0, FirstPage()), RecordText(0x04, 0, {0x00, 0x82}),
                                DataRecord(0, {0xBF, 0xDF}), kEndRecord}));
  const std::string empty = write("empty.eep", Lines({kEndRecord}));
  // The flash command accepts a file like this; eeprom write must refuse it, since it also holds
  // flash data.
  const std::string whole =
      write("whole.hex", Lines({DataRecord(0x0000, FirstPage()), RecordText(0x04, 0, {0x00, 0x81}),
                                DataRecord(0x0000, {0x5A, 0xA5}), kEndRecord}));
  // An empty line means that the reason's wording is not checked, as in the row with the missing
  // folder; status and closing line are checked for every row.
  struct Row {
    std::vector<std::string> args;
    std::string line;
    const char* last;
  };
  const std::vector<Row> rows = {
      {{"flash", eep},
       "Fehler: " + eep + ": eine EEPROM-Datei (.eep), kein Flash-Inhalt: torvik eeprom write " +
           eep + " schreibt sie ins EEPROM",
       "Flash: Fehler"},
      {{"verify", upper},
       "Fehler: " + upper + ": eine EEPROM-Datei (.eep), kein Flash-Inhalt: torvik eeprom write " +
           upper + " schreibt sie ins EEPROM",
       "Prüfen: Fehler"},
      {{"eeprom", "write", beyond},
       "Fehler: " + beyond +
           ": Zeile 1: Adresse 0x0400 liegt außerhalb des EEPROM (0x0000 bis "
           "0x03FF)",
       "EEPROM schreiben: Fehler"},
      {{"flash", onlyEeprom},
       "Fehler: " + onlyEeprom + ": nur EEPROM-Daten, kein Flash-Inhalt: torvik eeprom write " +
           onlyEeprom + " schreibt sie ins EEPROM",
       "Flash: Fehler"},
      {{"flash", fuses},
       "Fehler: " + fuses +
           ": Zeile 3: Adresse 0x820000: Fuses, Lock-Bits oder Signatur (avr-gcc .fuse, .lock, "
           ".signature) schreibt torvik nicht aus einer Datei (avr-objcopy -R .fuse -R .lock -R "
           ".signature lässt sie weg)",
       "Flash: Fehler"},
      {{"eeprom", "write", firmware_},
       "Fehler: " + firmware_ +
           ": Zeile 3: Adresse 0x7800 liegt außerhalb des EEPROM (0x0000 bis "
           "0x03FF)",
       "EEPROM schreiben: Fehler"},
      {{"eeprom", "write", whole},
       "Fehler: " + whole +
           ": Zeile 3: Daten ab 0x0000 und ab 0x810000: Flash und EEPROM in "
           "einer Datei, keine EEPROM-Datei",
       "EEPROM schreiben: Fehler"},
      {{"eeprom", "write", empty},
       "Fehler: " + empty + ": keine Daten",
       "EEPROM schreiben: Fehler"},
      {{"eeprom", "write", DEMO_ELF},
       "Fehler: " + std::string(DEMO_ELF) +
           ": keine EEPROM-Daten (kein Abschnitt .eeprom mit "
           "Inhalt)",
       "EEPROM schreiben: Fehler"},
      {{"eeprom", "verify", file("missing.eep").string()},
       "Fehler: " + file("missing.eep").string() + ": die Datei gibt es nicht",
       "EEPROM prüfen: Fehler"},
      {{"eeprom", "read", (files_.path() / "no-folder" / "x.eep").string()},
       "",
       "EEPROM lesen: Fehler"},
  };
  for (const Row& row : rows) {
    const ToolRun run = torvik(row.args);
    EXPECT_EQ(run.status, 1) << row.args[0] << " " << row.args.back() << ": " << run.err;
    if (!row.line.empty()) {
      EXPECT_TRUE(HasLine(run.err, row.line)) << run.err;
    }
    EXPECT_TRUE(HasLine(run.err, row.last)) << run.err;
  }
  // Compared once after the loop, so a write by any of the refused commands would show up here.
  EXPECT_TRUE(boardEeprom() == before);
  EXPECT_TRUE(boardFlash() == flashBefore);
}

}  // namespace
