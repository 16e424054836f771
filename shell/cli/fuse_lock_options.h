// The options of `fuses` with values and of `lock`, and what their words
// mean: --low, --high, --explain, --force, --blb0, --blb1. Plain parsing.
#pragma once

#include <string>
#include <vector>

#include "shell/cli/command_line.h"

namespace cli {

struct FuseLockOption {
  const char* name;
  bool takesValue;
};

struct SeenFuseLockOption {
  const FuseLockOption* option;
  std::string value;
};

// The option `arg` names (also as --name=value), or null.
const FuseLockOption* FindFuseLockOption(const std::string& arg);

// Takes the option at args[k] (and its value, which may be the next
// argument) into `seen`; false with `error` set when it cannot.
bool TakeFuseLockOption(const FuseLockOption& option, const std::vector<std::string>& args,
                        std::size_t& k, std::vector<SeenFuseLockOption>& seen, std::string* error);

// fuses with values or --explain: nothing when neither was asked for (a
// preset then), else the invocation or the usage error.
std::optional<ParsedCommandLine> FuseValueArguments(Invocation invocation,
                                                    const std::vector<std::string>& words,
                                                    const std::vector<SeenFuseLockOption>& seen);

// lock MODE with its options.
ParsedCommandLine LockArguments(Invocation invocation, const std::vector<std::string>& words,
                                const std::vector<SeenFuseLockOption>& seen);

}  // namespace cli
