// fuses --low 0xNN --high 0xNN and fuses --explain: any pair of fuse bytes,
// shown in the words of the ATmega32's table before anything is written, and
// refused where it would leave the chip deaf to this board.
#include "isp/fuse_values.h"
#include "shell/cli/fuse_lines.h"
#include "shell/cli/fuse_lock_commands.h"

namespace cli {
namespace {

constexpr char kForceWrites[] = " (mit --force trotzdem schreiben)";
constexpr char kForceCannot[] = "; auch --force schreibt das nicht";

std::string Caption(const isp::FusePreset& values) {
  return "Fuses: low " + HexByte(values.low) + ", high " + HexByte(values.high);
}

}  // namespace

int FuseValuesCommand(BoardSession& session, const FuseValuesChoice& choice) {
  Console& out = session.console;
  const isp::FusePreset& values = choice.values;
  for (const std::string& line : FuseLines(values.low, values.high)) out.line(line);
  bool refused = false;
  for (const isp::FuseRefusal& refusal : isp::FuseValueRefusals(values.low, values.high)) {
    if (refusal.kind == isp::FuseRefusalKind::kNeverReadsBack) {
      out.line(ErrorLine("abgelehnt: " + refusal.reason + kForceCannot));
      refused = true;
    } else if (!choice.force) {
      out.line(ErrorLine("abgelehnt: " + refusal.reason + kForceWrites));
      refused = true;
    } else {
      out.line("Hinweis: --force schreibt trotzdem: " + refusal.reason);
    }
  }
  if (refused) {
    out.line(Caption(values) + ": Fehler");
    return 1;
  }
  return WriteFusesCommand(session, Caption(values), values);
}

int ExplainFusesCommand(Console& console, const isp::FusePreset& values) {
  for (const std::string& line : FuseLines(values.low, values.high)) console.line(line);
  const auto refusals = isp::FuseValueRefusals(values.low, values.high);
  for (const isp::FuseRefusal& refusal : refusals) {
    if (refusal.kind == isp::FuseRefusalKind::kNeverReadsBack) {
      console.line("Abgelehnt: " + refusal.reason + kForceCannot);
    } else {
      console.line("Abgelehnt ohne --force: " + refusal.reason);
    }
  }
  if (refusals.empty()) {
    console.line("Für dieses Board geeignet: torvik fuses --low " + HexByte(values.low) +
                 " --high " + HexByte(values.high) + " schreibt sie");
  }
  return 0;
}

}  // namespace cli
