// The commands that work on the board, each over the same isp/ sequences the
// window's buttons run. Each returns the exit status: 0 done, 1 failed.
#pragma once

#include <string>

#include "isp/programmer.h"
#include "isp/upload_pacing.h"
#include "shell/cli/command_line.h"
#include "shell/cli/console.h"
#include "shell/cli/console_command_ui.h"

namespace cli {

// What every board command works with: the one programmer of the process,
// its console error box and the console itself.
struct BoardSession {
  isp::Programmer& programmer;
  ConsoleCommandUi& ui;
  Console& console;
};

// `pacing`: the datasheet's unless --paced asked for the window's.
int FlashCommand(BoardSession& session, const std::string& file, isp::Pacing pacing);
int VerifyCommand(BoardSession& session, const std::string& file, isp::Pacing pacing);
int FusesCommand(BoardSession& session, const FusePresetChoice& preset);
int ReadCommand(BoardSession& session, const std::string& file, isp::Pacing pacing);
int InfoCommand(BoardSession& session);

// flash and verify in two steps, for boards that share one file: the file
// into `image` (false, with the reason said, when it is refused), then the
// image the session's programmer holds onto the board.
bool LoadHexForCommand(isp::FlashImage& image, const std::string& file, Console& console);
int FlashLoadedImage(BoardSession& session, isp::Pacing pacing);
int VerifyLoadedImage(BoardSession& session, isp::Pacing pacing);

// A command that failed without an error box of its own (the target did
// not echo Programming Enable, or not a fuse instruction) still says why.
void ExplainSilentFailure(BoardSession& session, int boxesBefore);

}  // namespace cli
