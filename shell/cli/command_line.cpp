#include "shell/cli/command_line.h"

#include <algorithm>

namespace cli {
namespace {

struct CommandName {
  const char* name;
  Command command;
  bool takesFile;
};

constexpr CommandName kCommands[] = {
    {"flash", Command::kFlash, true},  {"verify", Command::kVerify, true},
    {"fuses", Command::kFuses, false}, {"read", Command::kRead, true},
    {"info", Command::kInfo, false},   {"list", Command::kList, false},
};

ParsedCommandLine Usage(std::string error) {
  return {std::nullopt, std::move(error)};
}

std::string PresetNames() {
  std::string names;
  const auto& choices = FusePresetChoices();
  for (std::size_t k = 0; k < choices.size(); ++k) {
    if (k > 0) names += k + 1 == choices.size() ? " oder " : ", ";
    names += choices[k].name;
  }
  return names;
}

}  // namespace

const std::vector<FusePresetChoice>& FusePresetChoices() {
  static const std::vector<FusePresetChoice> choices = {
      {"extern", "Fuses: Externer Quarz", isp::kPresetExternalCrystal},
      {"intern8", "Fuses: Interner Oszillator 8 MHz", isp::kPresetInternal8MHz},
      {"boot", "Fuses: Bootloader 0x3C00", isp::kPresetBootloader},
  };
  return choices;
}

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
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (!options || arg.empty() || arg[0] != '-' || arg == "-") {
      words.push_back(arg);
    } else if (arg == "--") {
      options = false;  // what follows is a file name, even if it starts with a dash
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--device") {
      if (k + 1 >= args.size() || args[k + 1].empty())
        return Usage("--device: die Seriennummer fehlt");
      invocation.device = args[++k];
    } else if (arg.rfind("--device=", 0) == 0) {
      if (arg.size() == 9) return Usage("--device: die Seriennummer fehlt");
      invocation.device = arg.substr(9);
    } else {
      return Usage("unbekannte Option: " + arg);
    }
  }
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
