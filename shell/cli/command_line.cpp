/*
 * Turns the program's arguments into an Invocation, or into a usage error in German.
 * ParseCommandLine passes over the arguments once, sorting them into plain words and options, and
 * looks up the command only afterwards, so options may stand before or after it. Port options are
 * collected with raw values, because which of them are allowed depends on the command; PortCommand
 * checks and converts them for terminal and monitor. The first problem found ends the parse with
 * its text. Commands, port options and fuse presets come from constant tables, and nothing here
 * opens a file or a device.
 */
#include "shell/cli/command_line.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cli {
namespace {

struct CommandName {
  const char* name;
  Command command;
  // Also decides whether --paced is accepted and whether a second word is required.
  bool takesFile;
};

// Matched by exact spelling. Help and version have no row, since they are reached only through
// their options.
constexpr CommandName kCommands[] = {
    {"flash", Command::kFlash, true},        {"verify", Command::kVerify, true},
    {"fuses", Command::kFuses, false},       {"read", Command::kRead, true},
    {"info", Command::kInfo, false},         {"list", Command::kList, false},
    {"terminal", Command::kTerminal, false}, {"monitor", Command::kMonitor, false},
};

// The options of the port commands; which command takes which.
struct PortOption {
  const char* name;
  // When true the value follows '=' or is the next argument; when false a '=' is refused.
  bool takesValue;
  bool terminal;  // for terminal
  bool monitor;   // for monitor
};

constexpr PortOption kPortOptions[] = {
    {"--baud", true, true, true},  {"--for", true, false, true},    {"--expect", true, false, true},
    {"--send", true, false, true}, {"--reset", false, false, true}, {"--bytes", false, false, true},
    {"--raw", false, true, false},
};

// "COM" and 1 to 3 digits, 1 to 999, as SERVA names its ports.
std::optional<int> ComNumberOf(const std::string& word) {
  // The length limit also keeps the number within 999. Leading zeros pass, so "COM007" gives 7,
  // while "COM0" fails the test for less than 1.
  if (word.size() < 4 || word.size() > 6 || word.compare(0, 3, "COM") != 0) return std::nullopt;
  int number = 0;
  for (std::size_t k = 3; k < word.size(); ++k) {
    if (word[k] < '0' || word[k] > '9') return std::nullopt;
    number = number * 10 + (word[k] - '0');
  }
  if (number < 1) return std::nullopt;
  return number;
}

std::optional<std::uint32_t> BaudOf(const std::string& text) {
  // Seven digits reach at most 9999999, so the sum below cannot overflow 32 bits.
  if (text.empty() || text.size() > 7) return std::nullopt;
  std::uint32_t baud = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    baud = baud * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (baud == 0) return std::nullopt;
  return baud;
}

// Seconds as 10, 2.5 or 2,5; more than 0, at most a day a hundred times.
std::optional<double> SecondsOf(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  // With a digit required at both ends and only digits and one point between, std::stod always
  // finds a number and does not throw; twelve characters are also far too few to overflow a
  // double. ".5" and "5." are refused, and "1,2.5" fails below because it has two points once the
  // comma is replaced.
  if (text.empty() || text.size() > 12 || text.front() == '.' || text.back() == '.') {
    return std::nullopt;
  }
  if (std::count(text.begin(), text.end(), '.') > 1) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
    return std::nullopt;
  }
  const double seconds = std::stod(text);
  if (seconds <= 0 || seconds > 8640000) return std::nullopt;
  return seconds;
}

// The board commands, which --all runs on several boards at once.
bool AllBoardsCommand(Command command) {
  return command == Command::kFlash || command == Command::kVerify || command == Command::kFuses ||
         command == Command::kRead || command == Command::kInfo;
}

struct SeenPortOption {
  // Points into kPortOptions, which lives as long as the program.
  const PortOption* option;
  std::string value;
};

// A missing invocation marks the failure; successful parses return one with an empty error.
ParsedCommandLine Usage(std::string error) {
  return {std::nullopt, std::move(error)};
}

std::string PresetNames() {
  std::string names;
  const auto& choices = FusePresetChoices();
  for (std::size_t k = 0; k < choices.size(); ++k) {
    // The last name is joined with "oder": three presets read "extern, intern8 oder boot".
    if (k > 0) names += k + 1 == choices.size() ? " oder " : ", ";
    names += choices[k].name;
  }
  return names;
}

const PortOption* FindPortOption(const std::string& arg) {
  // Without a '=' find gives npos and the whole argument is the name; "--baud=9600" is looked up
  // as "--baud".
  const std::string name = arg.substr(0, arg.find('='));
  const auto* found = std::find_if(std::begin(kPortOptions), std::end(kPortOptions),
                                   [&](const PortOption& o) { return name == o.name; });
  return found == std::end(kPortOptions) ? nullptr : found;
}

// Here words[0] is the command and words[1] an optional port; without it comNumber keeps its
// default. The invocation is a copy, filled in through `port` and returned.
ParsedCommandLine PortCommand(Invocation invocation, const std::vector<std::string>& words,
                              const std::vector<SeenPortOption>& seen) {
  const bool monitor = invocation.command == Command::kMonitor;
  const std::string name = monitor ? "monitor" : "terminal";
  PortOptions& port = invocation.port;
  if (words.size() > 2) return Usage(name + ": zu viele Argumente: " + words[2]);
  if (words.size() == 2) {
    const auto number = ComNumberOf(words[1]);
    if (!number) return Usage(name + ": " + words[1] + " ist kein COM-Port (COM1 bis COM999)");
    port.comNumber = *number;
  }
  for (const SeenPortOption& option : seen) {
    // The chain below goes by name, so a new row in kPortOptions also needs a branch here, or the
    // option would be accepted without effect. A repeated --baud or --for keeps its last value,
    // while --expect and --send gather all theirs in order.
    const std::string optionName = option.option->name;
    if (!monitor && !option.option->terminal) {
      return Usage("terminal: " + optionName + " gibt es nur für monitor");
    }
    if (monitor && !option.option->monitor) {
      return Usage("monitor: " + optionName + " gibt es nur für terminal");
    }
    if (optionName == "--baud") {
      const auto baud = BaudOf(option.value);
      if (!baud) return Usage("--baud: keine Baudrate: " + option.value);
      port.baud = *baud;
    } else if (optionName == "--for") {
      const auto seconds = SecondsOf(option.value);
      if (!seconds) return Usage("--for: keine Sekundenzahl: " + option.value);
      port.seconds = *seconds;
    } else if (optionName == "--expect") {
      if (option.value.empty()) return Usage("--expect: der Text fehlt");
      port.expects.push_back(option.value);
    } else if (optionName == "--send") {
      port.sends.push_back(option.value);
    } else if (optionName == "--reset") {
      port.reset = true;
    } else if (optionName == "--bytes") {
      port.bytes = true;
    } else if (optionName == "--raw") {
      port.raw = true;
    }
  }
  return {invocation, {}};
}

}  // namespace

// Built on the first call and kept until the program ends, so references to it stay valid. The
// order is also the one PresetNames shows.
const std::vector<FusePresetChoice>& FusePresetChoices() {
  static const std::vector<FusePresetChoice> choices = {
      {"extern", "Fuses: Externer Quarz", isp::kPresetExternalCrystal},
      {"intern8", "Fuses: Interner Oszillator 8 MHz", isp::kPresetInternal8MHz},
      {"boot", "Fuses: Bootloader 0x3C00", isp::kPresetBootloader},
  };
  return choices;
}

// Only the first argument counts: none at all, or a single dash with more behind it, as in "-x",
// gives true. "-h", "-" and anything starting with "--" give false.
bool OpensWindow(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  const std::string& first = args.front();
  return first.size() > 1 && first[0] == '-' && first[1] != '-' && first != "-h";
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  Invocation invocation;
  std::vector<std::string> words;
  bool options = true;
  bool help = false;
  bool version = false;
  std::vector<SeenPortOption> portOptions;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // An empty argument and a lone "-" count as words, as does everything after "--".
    if (!options || arg.empty() || arg[0] != '-' || arg == "-") {
      words.push_back(arg);
    } else if (arg == "--") {
      options = false;  // what follows is a file name, even if it starts with a dash
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--paced") {
      invocation.paced = true;
    } else if (arg == "--device") {
      if (k + 1 >= args.size() || args[k + 1].empty())
        return Usage("--device: die Seriennummer fehlt");
      // Steps past the value so that the loop does not read it again as a word or option.
      invocation.devices.push_back(args[++k]);
    } else if (arg.rfind("--device=", 0) == 0) {
      // Nine is the length of "--device=", so nothing follows the '='.
      if (arg.size() == 9) return Usage("--device: die Seriennummer fehlt");
      invocation.devices.push_back(arg.substr(9));
    } else if (arg == "--all") {
      invocation.all = true;
    } else if (const PortOption* option = FindPortOption(arg)) {
      // Only the first '=' separates: "--send=a=b" has the value "a=b".
      const std::size_t equals = arg.find('=');
      if (!option->takesValue) {
        if (equals != std::string::npos) return Usage(std::string(option->name) + ": ohne Wert");
        portOptions.push_back({option, {}});
      } else if (equals != std::string::npos) {
        portOptions.push_back({option, arg.substr(equals + 1)});
      } else {
        if (k + 1 >= args.size()) return Usage(std::string(option->name) + ": der Wert fehlt");
        // The next argument is taken as it is, even if empty or starting with a dash; PortCommand
        // judges it later.
        portOptions.push_back({option, args[++k]});
      }
    } else {
      return Usage("unbekannte Option: " + arg);
    }
  }
  // Comes before the command checks, so "flash --help" works without a file. Help wins over
  // version, but an option error in the loop has already returned.
  if (help || version) {
    invocation.command = help ? Command::kHelp : Command::kVersion;
    return {invocation, {}};
  }
  if (words.empty()) return Usage("kein Befehl");

  const std::string& name = words.front();
  const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandName& c) { return name == c.name; });
  if (found == std::end(kCommands)) return Usage("unbekannter Befehl: " + name);
  invocation.command = found->command;
  if (invocation.paced && !found->takesFile) return Usage(name + ": unbekannte Option: --paced");
  if (invocation.all && !AllBoardsCommand(found->command)) {
    return Usage(name + ": unbekannte Option: --all");
  }
  // One command programs one chip; several chips are a job for --all.
  if (invocation.devices.size() > 1 && !invocation.all) {
    return Usage("--device mehrmals gibt es nur mit --all");
  }
  // A single serial number is stored in both fields; with several, `device` keeps its default.
  if (invocation.devices.size() == 1) invocation.device = invocation.devices.front();

  // Must come before the refusal of port options and the word count below, since these commands
  // take such options and their second word is optional.
  if (found->command == Command::kTerminal || found->command == Command::kMonitor) {
    return PortCommand(invocation, words, portOptions);
  }
  if (!portOptions.empty()) {
    return Usage(name + ": unbekannte Option: " + portOptions.front().option->name);
  }

  // Counts the command word itself: 2 for "flash x.hex" or "fuses boot", 1 for "info". Too few
  // words therefore means that the file or the preset is missing, and words[wanted] is the first
  // one too many.
  const std::size_t wanted = found->takesFile || found->command == Command::kFuses ? 2 : 1;
  if (words.size() < wanted) {
    return Usage(name + (found->takesFile ? ": die HEX-Datei fehlt"
                                          : ": die Voreinstellung fehlt (" + PresetNames() + ")"));
  }
  if (words.size() > wanted) return Usage(name + ": zu viele Argumente: " + words[wanted]);
  if (found->takesFile) invocation.file = words[1];
  if (found->command == Command::kFuses) {
    const auto& choices = FusePresetChoices();
    const auto preset = std::find_if(choices.begin(), choices.end(),
                                     [&](const FusePresetChoice& c) { return words[1] == c.name; });
    if (preset == choices.end()) {
      return Usage("fuses: unbekannte Voreinstellung " + words[1] + " (" + PresetNames() + ")");
    }
    invocation.preset = *preset;
  }
  return {invocation, {}};
}

}  // namespace cli
