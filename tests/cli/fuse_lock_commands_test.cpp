// fuses with values, fuses --explain and lock as a script runs them: the
// `torvik` program with TORVIK_FTDI=virtual and a virtual-board device
// process. Judged by the exit status, the lines on stderr, and the fuses,
// lock bits and flash the board keeps in its folder.
#include "tests/cli/board_fixture.h"

namespace {

using namespace cli_test;

constexpr char kOnlyErase[] =
    "Hinweis: nur ein Chip Erase, wie torvik flash es vor dem Schreiben macht, hebt Lock-Bits "
    "wieder auf";
constexpr char kFusesLocked[] =
    "Hinweis: in Modus 2 und 3 sind auch die Fuses gesperrt; sie vorher schreiben";
constexpr char kFactoryFuses[] = "low=0xE1\nhigh=0x99\nlock=0xFF\n";

std::string Fuses(const char* low, const char* high, const char* lock = "0xFF") {
  return std::string("low=") + low + "\nhigh=" + high + "\nlock=" + lock + "\n";
}

class FuseLockCommands : public BoardCommands {
 protected:
  void setFuses(const std::string& text) {
    stopDevice();
    std::ofstream(board_.path() / "fuses.txt") << text;
    startDevice();
  }
};

// Each value the board would be deaf with is refused with its reason before
// the board is touched, and --explain names the same reason; SPIEN
// unprogrammed is refused even with --force.
TEST_F(FuseLockCommands, EachRefusedValueSaysWhyAndLeavesTheFuses) {
  ASSERT_EQ(torvik({"fuses", "intern8"}).status, 0);
  const std::string before = boardFuses();
  struct Row {
    const char* low;
    const char* high;
    bool force;
    std::string reason;  // the start of the refusal's reason
  };
  const std::string deaf = "; ohne Takt hört der Chip nicht mehr auf die Programmierung";
  const std::vector<Row> rows = {
      {"0xE0", "0xD9", false,
       "Takt: externer Takt an XTAL1 (CKSEL 0000): das Board hat nur einen 8-MHz-Quarz und den "
       "internen RC-Oszillator" +
           deaf},
      {"0xE7", "0xD9", false,
       "Takt: externer RC-Oszillator 3 bis 8 MHz (CKSEL 0111): das Board hat nur einen "
       "8-MHz-Quarz und den internen RC-Oszillator" +
           deaf},
      {"0xE9", "0xD9", false,
       "Takt: externer Uhrenquarz 32,768 kHz (CKSEL 1001): dieser Oszillator bringt den "
       "8-MHz-Quarz des Boards nicht zum Schwingen" +
           deaf},
      {"0xEB", "0xD9", false,
       "Takt: externer Quarz 0,4 bis 0,9 MHz, auf dem Board 8 MHz (CKSEL 1011, CKOPT "
       "unprogrammiert): der Quarz des Boards hat 8 MHz, außerhalb des Bereichs, den das "
       "Datenblatt dieser Einstellung gibt (für 8 MHz CKSEL 111x oder CKOPT programmiert)"},
      {"0xEC", "0xD9", false,
       "Takt: externer Quarz 0,9 bis 3 MHz, auf dem Board 8 MHz (CKSEL 1100, CKOPT "
       "unprogrammiert)"},
      {"0xF4", "0xD9", false,
       "Anlauf: SUT1..0 = 11 ist für diese Taktquelle (interner RC-Oszillator 8 MHz) reserviert"},
      {"0xE4", "0xF9", true,
       "SPIEN unprogrammiert (Bit 5 der High-Fuse ist 1): die serielle Programmierung kann SPIEN "
       "nicht ändern, der Chip behält es programmiert, und die Fuses lesen sich nie als dieser "
       "Wert; auch --force schreibt das nicht"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.low) + "/" + row.high);
    std::vector<std::string> args = {"fuses", "--low", row.low, "--high", row.high};
    if (row.force) args.push_back("--force");
    const ToolRun run = torvik(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(HasLineStarting(run.err, "Fehler: abgelehnt: " + row.reason)) << run.err;
    EXPECT_TRUE(HasLineStarting(run.err, std::string("Fuse low:   ") + row.low)) << run.err;
    const std::string last =
        std::string("Fuses: low ") + row.low + ", high " + row.high + ": Fehler";
    ASSERT_FALSE(LinesOf(run.err).empty());
    EXPECT_EQ(LinesOf(run.err).back(), last) << run.err;
    EXPECT_EQ(boardFuses(), before);

    const ToolRun explain = torvik({"fuses", "--explain", row.low, row.high});
    EXPECT_EQ(explain.status, 0) << explain.err;
    const std::string prefix = row.force ? "Abgelehnt: " : "Abgelehnt ohne --force: ";
    EXPECT_TRUE(HasLineStarting(explain.err, prefix + row.reason)) << explain.err;
  }
}

// --explain touches no board: it works with no device running, and says
// what a pair selects and whether torvik writes it.
TEST_F(FuseLockCommands, ExplainNeedsNoBoard) {
  stopDevice();
  const ToolRun factory = torvik({"fuses", "--explain", "0xE1", "0x99"});
  EXPECT_EQ(factory.status, 0) << factory.err;
  EXPECT_EQ(LinesOf(factory.err),
            (std::vector<std::string>{
                "Fuse low:   0xE1  Takt: interner RC-Oszillator 1 MHz; Brown-out-Erkennung aus",
                "            Anlauf 6 CK, nach Reset zusätzlich 65 ms",
                "Fuse high:  0x99  Boot-Bereich 2048 Wörter ab Wort 0x3800 (Byte 0x7000); "
                "Reset-Vektor 0x0000 (Anwendung)",
                "            JTAG an, On-Chip-Debug aus, serielle Programmierung an, EEPROM wird "
                "beim Löschen gelöscht",
                "Für dieses Board geeignet: torvik fuses --low 0xE1 --high 0x99 schreibt sie"}));
  EXPECT_EQ(factory.out, "");

  const ToolRun preset = torvik({"fuses", "--explain", "boot"});
  EXPECT_EQ(preset.status, 0) << preset.err;
  EXPECT_TRUE(HasLine(preset.err,
                      "Fuse high:  0xDA  Boot-Bereich 1024 Wörter ab Wort 0x3C00 (Byte 0x7800); "
                      "Reset-Vektor Wort 0x3C00 (Byte 0x7800, Bootloader)"))
      << preset.err;
  EXPECT_TRUE(HasLine(preset.err, "            Anlauf 16K CK, nach Reset zusätzlich 65 ms"))
      << preset.err;
}

// A value the board takes is shown, written and read back; --force writes
// a refused one anyway, and the chip then is what the value makes it.
TEST_F(FuseLockCommands, ValuesAreWrittenAndReadBackAndForceWritesARefusedOne) {
  const ToolRun run = torvik({"fuses", "--low", "0xE4", "--high", "0xD1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LinesOf(run.err).front(),
            "Fuse low:   0xE4  Takt: interner RC-Oszillator 8 MHz; Brown-out-Erkennung aus");
  EXPECT_TRUE(HasLine(run.err,
                      "            JTAG aus, On-Chip-Debug aus, serielle Programmierung an, EEPROM "
                      "bleibt beim Löschen erhalten"))
      << run.err;
  EXPECT_EQ(LinesOf(run.err).back(), "Fuses: low 0xE4, high 0xD1: ok");
  EXPECT_EQ(boardFuses(), Fuses("0xE4", "0xD1"));

  // Outside the crystal range: the board model's crystal still swings, so
  // the chip answers afterwards.
  const ToolRun range = torvik({"fuses", "--low", "0xEA", "--high", "0xD9", "--force"});
  EXPECT_EQ(range.status, 0) << range.err;
  EXPECT_TRUE(HasLineStarting(range.err,
                              "Hinweis: --force schreibt trotzdem: Takt: externer Quarz 0,4 bis "
                              "0,9 MHz, auf dem Board 8 MHz (CKSEL 1010, CKOPT unprogrammiert)"))
      << range.err;
  EXPECT_EQ(LinesOf(range.err).back(), "Fuses: low 0xEA, high 0xD9: ok");
  EXPECT_EQ(boardFuses(), Fuses("0xEA", "0xD9"));
  EXPECT_EQ(torvik({"info"}).status, 0);

  // An external clock: written and read back in the same session, and deaf
  // from the next reset on, as the refusal said.
  const ToolRun clock = torvik({"fuses", "--low", "0xE0", "--high", "0xD9", "--force"});
  EXPECT_EQ(clock.status, 0) << clock.err;
  EXPECT_EQ(boardFuses(), Fuses("0xE0", "0xD9"));
  const ToolRun deaf = torvik({"info"});
  EXPECT_EQ(deaf.status, 1) << deaf.err;
  EXPECT_TRUE(HasLine(
      deaf.err, "Fehler: keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)"))
      << deaf.err;
}

// The read-back decides: a chip in lock mode 2 echoes the writes but keeps
// its fuses, and the command says what it found.
TEST_F(FuseLockCommands, AValueALockedChipKeepsIsNoOk) {
  setFuses(Fuses("0xE1", "0x99", "0xFE"));
  const ToolRun run = torvik({"fuses", "--low", "0xE4", "--high", "0xD9"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(run.err,
                      "Fehler: die Fuses lesen sich als low 0xE1, high 0x99 statt 0xE4, 0xD9 "
                      "(Lock-Bits 0xFE: der Chip ist gesperrt; torvik flash löscht ihn und hebt "
                      "die Sperre auf)"))
      << run.err;
  EXPECT_EQ(LinesOf(run.err).back(), "Fuses: low 0xE4, high 0xD9: Fehler");
  EXPECT_EQ(boardFuses(), Fuses("0xE1", "0x99", "0xFE"));
}

// Mode 2: the flash still reads (read and verify see the firmware), the
// fuses are locked, and flash's Chip Erase takes the lock away.
TEST_F(FuseLockCommands, LockMode2KeepsReadingAndFlashUndoesIt) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const ToolRun lock = torvik({"lock", "2"});
  EXPECT_EQ(lock.status, 0) << lock.err;
  EXPECT_EQ(LinesOf(lock.err),
            (std::vector<std::string>{kOnlyErase, kFusesLocked,
                                      "Lock-Bits:  0xFE  weiteres Programmieren gesperrt; "
                                      "Anwendungsbereich frei, Boot-Bereich frei",
                                      "Lock: Modus 2: ok"}));
  EXPECT_EQ(boardFuses(), Fuses("0xE1", "0x99", "0xFE"));

  const ToolRun info = torvik({"info"});
  EXPECT_TRUE(HasLine(info.err,
                      "Lock-Bits:  0xFE  weiteres Programmieren gesperrt; Anwendungsbereich frei, "
                      "Boot-Bereich frei"))
      << info.err;
  const fs::path saved = file("saved.hex");
  const ToolRun read = torvik({"read", saved.string()});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(ReadText(saved).rfind(":10000000FFCF", 0), 0u) << "the firmware, read as it is";
  EXPECT_EQ(torvik({"verify", firmware_}).status, 0);
  EXPECT_EQ(torvik({"fuses", "intern8"}).status, 1) << "the fuses are locked too";

  const std::string other =
      write("other.hex", Lines({DataRecord(0x0000, Bytes(16, 0x40)), kEndRecord}));
  const ToolRun flash = torvik({"flash", other});
  EXPECT_EQ(flash.status, 0) << flash.err;
  EXPECT_EQ(boardFuses(), kFactoryFuses);
  EXPECT_EQ(boardFlash()[0], 0x40);
  EXPECT_EQ(boardFlash()[0x80], 0xFF) << "the old firmware was erased";
}

// Mode 3 asks for --force; then read and verify are refused, a later mode 2
// cannot take bits back, and flash's Chip Erase unlocks the chip.
TEST_F(FuseLockCommands, LockMode3AsksForForceAndOnlyFlashUndoesIt) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  const ToolRun refused = torvik({"lock", "3"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(LinesOf(refused.err),
            (std::vector<std::string>{
                kOnlyErase, kFusesLocked,
                "Fehler: Modus 3 sperrt auch das Lesen: torvik read und torvik verify lesen den "
                "Flash danach nicht mehr (mit --force trotzdem setzen)",
                "Lock: Modus 3: Fehler"}));
  EXPECT_EQ(boardFuses(), kFactoryFuses);

  const ToolRun lock = torvik({"lock", "3", "--force"});
  EXPECT_EQ(lock.status, 0) << lock.err;
  EXPECT_TRUE(HasLine(lock.err, kOnlyErase)) << lock.err;
  EXPECT_EQ(LinesOf(lock.err).back(), "Lock: Modus 3: ok");
  EXPECT_EQ(boardFuses(), Fuses("0xE1", "0x99", "0xFC"));

  const std::string locked =
      "Fehler: Lock-Bits 0xFC: der Chip ist gegen Auslesen gesperrt (Modus 3), der Flash liest "
      "sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf";
  const fs::path saved = file("saved.hex");
  const ToolRun read = torvik({"read", saved.string()});
  EXPECT_EQ(read.status, 1) << read.err;
  EXPECT_TRUE(HasLine(read.err, locked)) << read.err;
  EXPECT_FALSE(fs::exists(saved));
  const ToolRun verify = torvik({"verify", firmware_});
  EXPECT_EQ(verify.status, 1) << verify.err;
  EXPECT_TRUE(HasLine(verify.err, locked)) << verify.err;

  const ToolRun back = torvik({"lock", "2"});
  EXPECT_EQ(back.status, 1) << back.err;
  EXPECT_TRUE(HasLine(back.err,
                      "Fehler: die Lock-Bits lesen sich als 0xFC statt 0xFE (Programmieren und "
                      "Lesen gesperrt; Anwendungsbereich frei, Boot-Bereich frei): schon gesetzte "
                      "Lock-Bits bleiben gesetzt; nur ein Chip Erase, wie torvik flash es vor dem "
                      "Schreiben macht, hebt Lock-Bits wieder auf"))
      << back.err;
  EXPECT_EQ(boardFuses(), Fuses("0xE1", "0x99", "0xFC"));

  const ToolRun flash = torvik({"flash", firmware_});
  EXPECT_EQ(flash.status, 0) << flash.err;
  EXPECT_EQ(boardFuses(), kFactoryFuses);
  EXPECT_EQ(torvik({"read", saved.string()}).status, 0);
  EXPECT_TRUE(boardFlash() == FirmwareImage());
}

// Mode 1 is the erased chip's: nothing to write, and no board needed.
TEST_F(FuseLockCommands, LockMode1ChangesNothing) {
  stopDevice();
  const ToolRun run = torvik({"lock", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LinesOf(run.err),
            (std::vector<std::string>{
                "Modus 1 heißt keine Sperre, so steht ein gelöschter Chip da; gesetzte Lock-Bits "
                "lassen sich nicht zurückschreiben: nur ein Chip Erase, wie torvik flash es vor "
                "dem Schreiben macht, hebt Lock-Bits wieder auf",
                "Lock: Modus 1: nichts geändert"}));
  EXPECT_EQ(torvik({"lock", "1", "--blb0", "1", "--blb1", "1"}).status, 0);
}

// The boot lock modes set their pairs, each run on an erased chip; a bad
// mode is a wrong command line.
TEST_F(FuseLockCommands, BootLockModesSetTheirBits) {
  struct Row {
    std::vector<std::string> args;
    const char* lock;
    const char* last;
  };
  for (const Row& row : {
           Row{{"lock", "1", "--blb1", "2"}, "0xEF", "Lock: Modus 1, BLB1 Modus 2: ok"},
           Row{{"lock", "2", "--blb0", "3", "--blb1", "4"},
               "0xD2",
               "Lock: Modus 2, BLB0 Modus 3, BLB1 Modus 4: ok"},
           Row{{"lock", "1", "--blb0", "4"}, "0xF7", "Lock: Modus 1, BLB0 Modus 4: ok"},
       }) {
    ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
    const ToolRun run = torvik(row.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesOf(run.err).back(), row.last) << run.err;
    EXPECT_EQ(boardFuses(), Fuses("0xE1", "0x99", row.lock));
  }
  EXPECT_TRUE(HasLine(torvik({"info"}).err,
                      "Lock-Bits:  0xF7  keine Sperre; Anwendungsbereich: LPM darf nicht lesen, "
                      "Boot-Bereich frei"));

  const ToolRun bad = torvik({"lock", "2", "--blb0", "5"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_TRUE(HasLine(bad.err, "torvik: --blb0: kein Boot-Lock-Modus: 5 (1 bis 4)")) << bad.err;
  EXPECT_EQ(boardFuses(), Fuses("0xE1", "0x99", "0xF7"));
}

}  // namespace
