#include "shell/cli/board_commands.h"

namespace cli {

// The button's command; the line reads like its caption and its field.
int FusesCommand(BoardSession& session, const FusePresetChoice& preset) {
  const int boxes = session.ui.boxes();
  const bool ok = isp::WriteFuses(session.programmer, preset.preset);
  if (!ok) ExplainSilentFailure(session, boxes);
  session.console.line(std::string(preset.caption) + (ok ? ": ok" : ": Fehler"));
  return ok ? 0 : 1;
}

}  // namespace cli
