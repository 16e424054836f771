// read: the whole flash into an Intel HEX file. The file is made ready
// before the board is touched (a read of all 256 pages takes a while on a
// real chip; a folder that is not there should not cost it), and replaces
// an existing one only after every page was read.
#include <cstdio>

#include "base/shown_name.h"
#include "isp/hex_writer.h"
#include "isp/read_out_command.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/console_progress_view.h"
#include "shell/cli/eeprom_commands.h"
#include "shell/cli/file_replace.h"
#include "shell/cli/interruption.h"

namespace cli {

int ReadCommand(BoardSession& session, const std::string& file, isp::Pacing pacing) {
  FileReplacement out(file);
  if (!out.problem().empty()) {
    session.console.line(ErrorLine(out.problem()));
    session.console.line("Lesen: Fehler");
    return 1;
  }
  const int boxes = session.ui.boxes();
  ConsoleProgressView view(session.console, std::vector<int>(isp::kFlashPages, 2 * isp::PageWords));
  isp::FlashBytes flash{};
  // Stopped with Ctrl+C after the last page, the read is not written either.
  if (!isp::ReadOutFlash(session.programmer, view, &flash, pacing) || InterruptionRequested()) {
    ExplainSilentFailure(session, boxes);
    session.console.line("Lesen: Fehler");
    return 1;
  }
  const std::string problem = out.commit(isp::IntelHexText(flash));
  if (!problem.empty()) {
    session.console.line(ErrorLine(problem));
    session.console.line("Lesen: Fehler");
    return 1;
  }
  std::size_t used = flash.size();
  while (used > 0 && flash[used - 1] == 0xFF) --used;
  char range[96];
  if (used == 0) {
    std::snprintf(range, sizeof range, ": der Flash ist leer, nur der Ende-Satz geschrieben");
  } else {
    std::snprintf(range, sizeof range, ": 0x0000 bis 0x%04zX geschrieben, dahinter nur 0xFF",
                  used - 1);
  }
  session.console.line(base::ShownName(file) + range);
  if (!InterruptionRequested()) SayEepromUse(session, pacing);
  session.console.line("Lesen: ok");
  return 0;
}

}  // namespace cli
