// Which arguments open the window, which run a command, and what a wrong
// command line is told.
#include "shell/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Command;
using Args = std::vector<std::string>;

// The first character cannot decide this alone: -platform and -h both start with a single dash,
// yet the first goes to the window and the second to the command line. A lone word such as
// nonsense counts as an attempted command, so a typing mistake ends in an error text.
TEST(OpensWindow, OnlyWithoutArgumentsOrWithQtsOwnOptions) {
  EXPECT_TRUE(cli::OpensWindow({}));
  EXPECT_TRUE(cli::OpensWindow({"-platform", "offscreen"}));
  EXPECT_TRUE(cli::OpensWindow({"-style", "fusion"}));
  EXPECT_FALSE(cli::OpensWindow({"flash", "a.hex"}));
  EXPECT_FALSE(cli::OpensWindow({"--help"}));
  EXPECT_FALSE(cli::OpensWindow({"-h"}));
  EXPECT_FALSE(cli::OpensWindow({"--device", "A1", "info"}));
  EXPECT_FALSE(cli::OpensWindow({"nonsense"}));  // told it is no command, not given a window
}

// What one argument list must parse to. An empty file or device is compared as it stands, so the
// row then demands that none was read; an empty preset means the preset is not compared at all.
struct Good {
  Args args;
  Command command;
  std::string file;
  std::string preset;
  std::string device;
};

TEST(ParseCommandLine, ReadsEveryCommand) {
  // The rows also settle some edge cases: --device may stand before or after the command and takes
  // its value as the next argument or after "=", a single "-" is a file name and not an option,
  // and --help wins over a missing file, so "flash --help" parses as help and not as an error.
  const std::vector<Good> rows = {
      {{"flash", "a.hex"}, Command::kFlash, "a.hex", "", ""},
      {{"verify", "b.hex"}, Command::kVerify, "b.hex", "", ""},
      {{"read", "c.hex"}, Command::kRead, "c.hex", "", ""},
      {{"fuses", "extern"}, Command::kFuses, "", "extern", ""},
      {{"fuses", "intern8"}, Command::kFuses, "", "intern8", ""},
      {{"fuses", "boot"}, Command::kFuses, "", "boot", ""},
      {{"info"}, Command::kInfo, "", "", ""},
      {{"list"}, Command::kList, "", "", ""},
      {{"--device", "FT1X2Y3Z", "info"}, Command::kInfo, "", "", "FT1X2Y3Z"},
      {{"flash", "a.hex", "--device=A9"}, Command::kFlash, "a.hex", "", "A9"},
      // After "--" a file name may start with a dash.
      {{"read", "--", "-out.hex"}, Command::kRead, "-out.hex", "", ""},
      {{"flash", "-"}, Command::kFlash, "-", "", ""},
      {{"--version"}, Command::kVersion, "", "", ""},
      {{"flash", "--help"}, Command::kHelp, "", "", ""},
      {{"-h"}, Command::kHelp, "", "", ""},
  };
  for (const Good& row : rows) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(row.args);
    // This must be an ASSERT, because the following lines dereference the optional invocation. The
    // price is that the first row that fails to parse ends the test and the rows after it are not
    // run.
    ASSERT_TRUE(parsed.invocation) << row.args[0] << ": " << parsed.usageError;
    EXPECT_EQ(parsed.invocation->command, row.command) << row.args[0];
    EXPECT_EQ(parsed.invocation->file, row.file) << row.args[0];
    // Rows without a preset say nothing about what preset.name holds for the other commands, so a
    // default there would go unnoticed.
    if (!row.preset.empty()) {
      EXPECT_EQ(parsed.invocation->preset.name, row.preset);
    }
    // The device is optional, and value_or("") maps "not given" to the empty string of the row. An
    // invocation holding an empty device would look the same here; the refusal of "--device=" is
    // checked in TellsWhatIsWrong.
    EXPECT_EQ(parsed.invocation->device.value_or(""), row.device) << row.args[0];
  }
}

TEST(ParseCommandLine, ReadsThePortCommands) {
  // Returns just the port options of a parsed line. ASSERT_TRUE cannot be used in a lambda that
  // returns a value, so a failed parse is recorded by EXPECT_TRUE and a default Invocation takes
  // its place, which keeps the test from dereferencing an empty optional.
  const auto port = [](const Args& args) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
    EXPECT_TRUE(parsed.invocation) << args[0] << ": " << parsed.usageError;
    return parsed.invocation.value_or(cli::Invocation{}).port;
  };
  const cli::PortOptions plain = port({"terminal"});
  EXPECT_EQ(plain.comNumber, 0) << "the board's own port";
  EXPECT_EQ(plain.baud, 9600u);
  EXPECT_EQ(plain.seconds, 10.0);
  // The port lambda drops the command, so this line parses directly to see that it is kTerminal.
  EXPECT_EQ(cli::ParseCommandLine({"terminal", "COM3"}).invocation->command, Command::kTerminal);
  EXPECT_EQ(port({"terminal", "COM3", "--baud", "19200"}).comNumber, 3);
  // An option may come before the port name. COM999 is the highest number accepted; COM1000 is
  // among the refused rows of TellsWhatIsWrong.
  EXPECT_EQ(port({"terminal", "--baud=1200", "COM999"}).baud, 1200u);
  EXPECT_FALSE(plain.raw) << "line ends become new lines";
  EXPECT_TRUE(port({"terminal", "--raw"}).raw);

  // One line with both spellings of a value, "--expect Hallo" and "--expect=Echo", and with
  // repeated options, which add to a list instead of replacing the earlier value. "--for 2,5" uses
  // the decimal comma and must give 2.5; the last check of this test reads "0.5" with a point.
  const cli::PortOptions full =
      port({"monitor", "COM12", "--for", "2,5", "--expect", "Hallo", "--send", "-v",
            "--expect=Echo", "--send=", "--reset", "--bytes"});
  EXPECT_EQ(full.comNumber, 12);
  EXPECT_EQ(full.seconds, 2.5);
  EXPECT_EQ(full.expects, (std::vector<std::string>{"Hallo", "Echo"}));
  // The empty value of "--send=" is kept as an entry of its own, so the list has two elements.
  // --expect differs here: an empty text for it is a usage error.
  EXPECT_EQ(full.sends, (std::vector<std::string>{"-v", ""})) << "a value may start with a dash";
  EXPECT_TRUE(full.reset);
  EXPECT_TRUE(full.bytes);
  EXPECT_EQ(port({"monitor", "--for", "0.5"}).seconds, 0.5);
}

TEST(ParseCommandLine, PresetsAreTheButtons) {
  const auto& choices = cli::FusePresetChoices();
  // Stops the test before the indexing below could run past the end. The order counts too, since
  // each entry is checked by its position.
  ASSERT_EQ(choices.size(), 3u);
  // One byte is compared per preset: low for the first two, high for the bootloader entry. A
  // change to another byte of a preset would not show up here.
  EXPECT_EQ(choices[0].preset.low, isp::kPresetExternalCrystal.low);
  EXPECT_EQ(choices[1].preset.low, isp::kPresetInternal8MHz.low);
  EXPECT_EQ(choices[2].preset.high, isp::kPresetBootloader.high);
  // The caption opens the result line of the fuses command, as in "Fuses: Bootloader 0x3C00:
  // Fehler", so changing it changes what users see.
  EXPECT_STREQ(choices[2].caption, "Fuses: Bootloader 0x3C00");
}

TEST(ParseCommandLine, TellsWhatIsWrong) {
  // The texts are compared whole, so rewording a message means changing its row. The rows also fix
  // the limits: COM1 to COM999, a baud rate and a number of seconds above zero, and preset names
  // that are case-sensitive ("Extern" is refused). "--for -3" complains about the number and not
  // about an unknown option, because the argument after --for is taken as its value even with a
  // dash.
  const std::vector<std::pair<Args, std::string>> rows = {
      {{"--device", "A1"}, "kein Befehl"},
      {{"erase"}, "unbekannter Befehl: erase"},
      {{"--force", "flash", "a.hex"}, "unbekannte Option: --force"},
      {{"flash"}, "flash: die HEX-Datei fehlt"},
      {{"read", "a.hex", "b.hex"}, "read: zu viele Argumente: b.hex"},
      {{"fuses"}, "fuses: die Voreinstellung fehlt (extern, intern8 oder boot)"},
      {{"fuses", "Extern"}, "fuses: unbekannte Voreinstellung Extern (extern, intern8 oder boot)"},
      {{"info", "--device"}, "--device: die Seriennummer fehlt"},
      {{"info", "--device="}, "--device: die Seriennummer fehlt"},
      {{"flash", "a.hex", "--baud", "9600"}, "flash: unbekannte Option: --baud"},
      {{"terminal", "COM0"}, "terminal: COM0 ist kein COM-Port (COM1 bis COM999)"},
      {{"monitor", "COM1000"}, "monitor: COM1000 ist kein COM-Port (COM1 bis COM999)"},
      {{"monitor", "/dev/ttyUSB0"}, "monitor: /dev/ttyUSB0 ist kein COM-Port (COM1 bis COM999)"},
      {{"monitor", "COM1", "COM2"}, "monitor: zu viele Argumente: COM2"},
      {{"terminal", "--expect", "x"}, "terminal: --expect gibt es nur für monitor"},
      {{"terminal", "--reset"}, "terminal: --reset gibt es nur für monitor"},
      {{"monitor", "--baud"}, "--baud: der Wert fehlt"},
      {{"monitor", "--baud", "fast"}, "--baud: keine Baudrate: fast"},
      {{"monitor", "--baud=0"}, "--baud: keine Baudrate: 0"},
      {{"monitor", "--for", "0"}, "--for: keine Sekundenzahl: 0"},
      {{"monitor", "--for", "-3"}, "--for: keine Sekundenzahl: -3"},
      {{"monitor", "--for", "1.2.3"}, "--for: keine Sekundenzahl: 1.2.3"},
      {{"monitor", "--expect", ""}, "--expect: der Text fehlt"},
      {{"monitor", "--reset=1"}, "--reset: ohne Wert"},
      {{"monitor", "--raw"}, "monitor: --raw gibt es nur für terminal"},
      {{"terminal", "--raw=1"}, "--raw: ohne Wert"},
      {{"info", "--device", "A1", "--device=B2"}, "--device mehrmals gibt es nur mit --all"},
      {{"list", "--all"}, "list: unbekannte Option: --all"},
      {{"terminal", "--all"}, "terminal: unbekannte Option: --all"},
      {{"monitor", "--all", "--device", "A1"}, "monitor: unbekannte Option: --all"},
  };
  for (const auto& [args, error] : rows) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
    // EXPECT is enough here, as nothing is dereferenced, and a wrong row does not hide the ones
    // after it.
    EXPECT_FALSE(parsed.invocation) << args[0];
    EXPECT_EQ(parsed.usageError, error) << args[0];
  }
}

// --all runs a board command on every board, or on those the repeated
// --device names, each once and in the order typed.
TEST(ParseCommandLine, AllTakesTheBoardCommandsAndRepeatedDevices) {
  struct Row {
    Args args;
    Command command;
    std::vector<std::string> devices;
  };
  // --all is placed before, between and after the other arguments. Without --device the list of
  // devices stays empty while all is true, so an empty list together with all stands for every
  // board. The file and the preset are not compared in this test.
  const std::vector<Row> rows = {
      {{"flash", "--all", "a.hex"}, Command::kFlash, {}},
      {{"--all", "verify", "a.hex", "--paced"}, Command::kVerify, {}},
      {{"fuses", "boot", "--all"}, Command::kFuses, {}},
      {{"read", "--all", "--device", "A1", "k.hex"}, Command::kRead, {"A1"}},
      {{"--device=B2", "info", "--all", "--device", "A1"}, Command::kInfo, {"B2", "A1"}},
  };
  for (const Row& row : rows) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(row.args);
    ASSERT_TRUE(parsed.invocation) << row.args[0] << ": " << parsed.usageError;
    EXPECT_TRUE(parsed.invocation->all) << row.args[0];
    EXPECT_EQ(parsed.invocation->command, row.command) << row.args[0];
    // Compares the order as well: "--device=B2 ... --device A1" must give B2 before A1, so a
    // sorted list would fail.
    EXPECT_EQ(parsed.invocation->devices, row.devices) << row.args[0];
  }
  EXPECT_FALSE(cli::ParseCommandLine({"flash", "a.hex"}).invocation->all);
}

// --paced asks flash, verify and read for the window's pacing; the other
// commands do not pace a programming sequence and refuse it.
TEST(ParseCommandLine, PacedIsForTheCommandsThatReadOrWriteTheFlash) {
  // The elements are spelled Args{...} because a range-for over a braced list deduces its type
  // from them, and bare inner braces have none.
  for (const Args& args : {Args{"flash", "a.hex", "--paced"}, Args{"--paced", "verify", "a.hex"},
                           Args{"read", "--paced", "c.hex"}}) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
    ASSERT_TRUE(parsed.invocation) << parsed.usageError;
    EXPECT_TRUE(parsed.invocation->paced) << args[0];
  }
  EXPECT_FALSE(cli::ParseCommandLine({"flash", "a.hex"}).invocation->paced);
  // The same option is refused with the command's name in front, so whether an option is known
  // depends on the command it is given with.
  for (const auto& [args, error] : std::vector<std::pair<Args, std::string>>{
           {{"info", "--paced"}, "info: unbekannte Option: --paced"},
           {{"fuses", "boot", "--paced"}, "fuses: unbekannte Option: --paced"},
           {{"monitor", "--paced"}, "monitor: unbekannte Option: --paced"}}) {
    EXPECT_EQ(cli::ParseCommandLine(args).usageError, error) << args[0];
  }
}

}  // namespace
