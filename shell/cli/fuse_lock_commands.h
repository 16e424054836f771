// fuses with values, fuses --explain and lock: the commands beside the
// presets. Each returns the exit status: 0 done, 1 failed or refused.
#pragma once

#include <string>

#include "shell/cli/board_commands.h"
#include "shell/cli/fuse_lock_choice.h"

namespace cli {

// Writes the pair and reads both fuses back, as a preset's button does;
// the last line is `caption` with ": ok" or ": Fehler".
int WriteFusesCommand(BoardSession& session, const std::string& caption,
                      const isp::FusePreset& values);
// The pair in words, then refused unless it suits the board (or --force
// says to write it anyway), then written.
int FuseValuesCommand(BoardSession& session, const FuseValuesChoice& choice);
// The pair in words and whether it would be written; touches no board.
int ExplainFusesCommand(Console& console, const isp::FusePreset& values);
int LockCommand(BoardSession& session, const LockChoice& choice);

}  // namespace cli
