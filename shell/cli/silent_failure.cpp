/*
 * Prints the no-answer error only if the box count is still boxesBefore and no interruption was
 * requested.
 */
#include "shell/cli/board_commands.h"
#include "shell/cli/interruption.h"

namespace cli {

void ExplainSilentFailure(BoardSession& session, int boxesBefore) {
  if (session.ui.boxes() != boxesBefore || InterruptionRequested()) return;
  session.console.line(
      ErrorLine("keine Antwort vom ATmega32 (Versorgung, Verbindung und Takt prüfen)"));
}

}  // namespace cli
