#include <cstdio>

#include "isp/atmega32.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/fuse_lock_commands.h"

namespace cli {
namespace {

// The chip took every instruction but kept other fuses: most often its lock
// bits (lock modes 2 and 3 lock the fuses too), which only Chip Erase clears.
std::string FusesKeptText(const isp::FuseBytes& found, const isp::FusePreset& wanted) {
  char text[160];
  std::snprintf(text, sizeof text,
                "die Fuses lesen sich als low 0x%02X, high 0x%02X statt 0x%02X, 0x%02X", found.low,
                found.high, wanted.low, wanted.high);
  std::string line = text;
  if (isp::ProgrammingLocked(found.lock)) {
    std::snprintf(text, sizeof text,
                  " (Lock-Bits 0x%02X: der Chip ist gesperrt; torvik flash löscht ihn und hebt die "
                  "Sperre auf)",
                  found.lock);
    line += text;
  }
  return line;
}

}  // namespace

int WriteFusesCommand(BoardSession& session, const std::string& caption,
                      const isp::FusePreset& values) {
  const int boxes = session.ui.boxes();
  const isp::FuseWriteResult result = isp::WriteFusesAndCheck(session.programmer, values);
  const bool ok = result.ok;
  if (result.differs) {
    session.console.line(ErrorLine(FusesKeptText(result.found, values)));
  } else if (!ok) {
    ExplainSilentFailure(session, boxes);
  }
  session.console.line(caption + (ok ? ": ok" : ": Fehler"));
  return ok ? 0 : 1;
}

// The button's command; the line reads like its caption and its field.
int FusesCommand(BoardSession& session, const FusePresetChoice& preset) {
  return WriteFusesCommand(session, preset.caption, preset.preset);
}

}  // namespace cli
