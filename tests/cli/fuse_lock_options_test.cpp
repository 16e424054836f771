// fuses with values, fuses --explain and lock as the command line reads
// them, and what a wrong one is told (exit status 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/cli/command_line.h"

namespace {

using cli::Command;
using Args = std::vector<std::string>;

// Each row is parsed on its own and the result is compared field by field. The rows vary what must
// not matter: --low before or after --high, the value after a space or after "=", 0x or 0X, digits
// in either case, and --force ahead of the command word. "--high=0XD9 --low=0xe4" thus gives the
// same pair as the first row, low 0xE4 and high 0xD9.
TEST(ParseFuseValues, ReadsBothBytesOrTheExplainedPair) {
  struct Row {
    Args args;
    bool explain;
    bool force;
    // The bytes expected after parsing, however they were named. The last row types none:
    // "--explain boot" has to yield the preset's own pair, 0xBF and 0xDA.
    std::uint8_t low;
    std::uint8_t high;
  };
  for (const Row& row : {
           Row{{"fuses", "--low", "0xE4", "--high", "0xD9"}, false, false, 0xE4, 0xD9},
           Row{{"fuses", "--high=0XD9", "--low=0xe4"}, false, false, 0xE4, 0xD9},
           Row{{"--force", "fuses", "--low", "0xEA", "--high", "0xD9"}, false, true, 0xEA, 0xD9},
           Row{{"fuses", "--low", "0x0", "--high", "0xFF"}, false, false, 0x00, 0xFF},
           Row{{"fuses", "--explain", "0xE1", "0x99"}, true, false, 0xE1, 0x99},
           Row{{"fuses", "0xE1", "0x99", "--explain"}, true, false, 0xE1, 0x99},
           Row{{"fuses", "--explain", "--low", "0xBF", "--high", "0xDF"}, true, false, 0xBF, 0xDF},
           Row{{"fuses", "--explain", "boot"}, true, false, 0xBF, 0xDA},
       }) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(row.args);
    // Stops the test here when parsing failed, since the next lines dereference the invocation;
    // the parser's message then shows why.
    ASSERT_TRUE(parsed.invocation) << parsed.usageError;
    const cli::FuseValuesChoice& choice = parsed.invocation->fuseValues;
    EXPECT_EQ(parsed.invocation->command, Command::kFuses);
    // Set for a pair to explain as well as for one to write, so only explain tells the two apart.
    EXPECT_TRUE(choice.given);
    EXPECT_EQ(choice.explain, row.explain);
    EXPECT_EQ(choice.force, row.force);
    EXPECT_EQ(choice.values.low, row.low);
    EXPECT_EQ(choice.values.high, row.high);
  }
  // A preset alone stays a preset.
  const auto preset = cli::ParseCommandLine({"fuses", "boot"});
  ASSERT_TRUE(preset.invocation);
  // The same word after --explain does fill in the values. Without it the bytes stay unset, and a
  // caller has to look at given before it uses them.
  EXPECT_FALSE(preset.invocation->fuseValues.given);
}

// The mode is the bare argument and may stand between the options: "--blb0=4 2 --blb1=3" reads as
// mode 2, application 4, boot 3.
TEST(ParseLock, ReadsTheModeAndTheBootLockModes) {
  struct Row {
    Args args;
    int mode;
    // 0 stands for an option that was not given. It cannot be mistaken for a typed value, because
    // the parser takes only 1 to 4 here and refuses "--blb1 0".
    int application;
    int boot;
    bool force;
  };
  for (const Row& row : {
           Row{{"lock", "2"}, 2, 0, 0, false},
           Row{{"lock", "3", "--force"}, 3, 0, 0, true},
           Row{{"lock", "1"}, 1, 0, 0, false},
           Row{{"lock", "1", "--blb1", "2"}, 1, 0, 2, false},
           Row{{"lock", "--blb0=4", "2", "--blb1=3"}, 2, 4, 3, false},
       }) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(row.args);
    ASSERT_TRUE(parsed.invocation) << parsed.usageError;
    EXPECT_EQ(parsed.invocation->command, Command::kLock);
    const cli::LockChoice& lock = parsed.invocation->lock;
    EXPECT_EQ(lock.mode, row.mode);
    // --blb0 sets the application mode and --blb1 the boot mode; the last row uses 4 and 3, so
    // swapping them would fail.
    EXPECT_EQ(lock.applicationMode, row.application);
    EXPECT_EQ(lock.bootMode, row.boot);
    EXPECT_EQ(lock.force, row.force);
  }
}

// Values are judged as typed, not just by their number: 228 would fit in a byte but lacks the 0x,
// and 02 is refused as a lock mode although 2 is one. 0x1FF has the right form but is 511, above
// the 255 a byte can hold.
TEST(ParseFuseValuesAndLock, TellWhatIsWrong) {
  // The arguments come first, then the complete message expected for them.
  const std::vector<std::pair<Args, std::string>> rows = {
      {{"fuses", "--low", "0xE4"}, "fuses: beide Werte angeben: --low 0xNN --high 0xNN"},
      {{"fuses", "--high", "0xD9"}, "fuses: beide Werte angeben: --low 0xNN --high 0xNN"},
      {{"fuses", "--low"}, "--low: der Wert fehlt"},
      {{"fuses", "--low", "E4", "--high", "0xD9"}, "--low: kein Fuse-Byte: E4 (0x00 bis 0xFF)"},
      {{"fuses", "--low", "0x1FF", "--high", "0xD9"},
       "--low: kein Fuse-Byte: 0x1FF (0x00 bis 0xFF)"},
      {{"fuses", "--low", "0xE4", "--high", "0x"}, "--high: kein Fuse-Byte: 0x (0x00 bis 0xFF)"},
      {{"fuses", "--low", "0xE4", "--high", "228"}, "--high: kein Fuse-Byte: 228 (0x00 bis 0xFF)"},
      {{"fuses", "boot", "--low", "0xE4", "--high", "0xD9"},
       "fuses: eine Voreinstellung oder --low und --high, nicht beides (boot)"},
      {{"fuses", "boot", "--force"},
       "fuses: eine Voreinstellung oder --low und --high, nicht "
       "beides (boot)"},
      {{"fuses", "--force"}, "fuses: --force nur mit --low und --high"},
      {{"fuses", "--explain"},
       "fuses --explain: die Werte fehlen (LOW HIGH, zum Beispiel 0xE1 "
       "0x99)"},
      {{"fuses", "--explain", "0xE1"},
       "fuses --explain: LOW HIGH oder eine Voreinstellung angeben, nicht 0xE1"},
      {{"fuses", "--explain", "0xE1", "0x99", "0x00"}, "fuses: zu viele Argumente: 0x00"},
      {{"fuses", "--explain", "0xE1", "0xG9"},
       "fuses --explain: kein Fuse-Byte: 0xG9 (0x00 bis 0xFF)"},
      {{"fuses", "--explain", "0xE1", "0x99", "--force"},
       "fuses: --explain schreibt nichts, --force gilt dort nicht"},
      {{"fuses", "--explain=1", "0xE1", "0x99"}, "--explain: ohne Wert"},
      {{"fuses", "--low", "0xE4", "--high", "0xD9", "--blb0", "2"},
       "fuses: --blb0 gibt es nur für lock"},
      {{"fuses", "--low", "0xE4", "--high", "0xD9", "--paced"},
       "fuses: unbekannte Option: --paced"},
      {{"lock"}, "lock: der Lock-Modus fehlt (1, 2 oder 3)"},
      {{"lock", "4"}, "lock: kein Lock-Modus: 4 (1, 2 oder 3)"},
      {{"lock", "0"}, "lock: kein Lock-Modus: 0 (1, 2 oder 3)"},
      {{"lock", "02"}, "lock: kein Lock-Modus: 02 (1, 2 oder 3)"},
      {{"lock", "2", "3"}, "lock: zu viele Argumente: 3"},
      {{"lock", "2", "--blb0", "5"}, "--blb0: kein Boot-Lock-Modus: 5 (1 bis 4)"},
      {{"lock", "2", "--blb1", "0"}, "--blb1: kein Boot-Lock-Modus: 0 (1 bis 4)"},
      {{"lock", "2", "--blb1"}, "--blb1: der Wert fehlt"},
      {{"lock", "2", "--low", "0xE4"}, "lock: --low gibt es nur für fuses"},
      {{"lock", "2", "--baud", "9600"}, "lock: unbekannte Option: --baud"},
      {{"lock", "2", "--paced"}, "lock: unbekannte Option: --paced"},
      // The options belong to fuses and lock alone.
      {{"--force", "flash", "a.hex"}, "flash: unbekannte Option: --force"},
      {{"info", "--explain"}, "info: unbekannte Option: --explain"},
      {{"monitor", "--blb0", "2"}, "monitor: unbekannte Option: --blb0"},
  };
  for (const auto& [args, error] : rows) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
    EXPECT_FALSE(parsed.invocation) << args[1];
    // The whole message is compared, not a part of it, so rewording one in the parser means
    // changing its row here. A mismatch does not stop the loop, and the remaining rows are still
    // checked.
    EXPECT_EQ(parsed.usageError, error);
  }
}

}  // namespace
