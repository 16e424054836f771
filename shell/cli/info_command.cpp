// info: the target's fuse and lock bytes with what they select, and the
// EEPROM's use.
#include <cstdio>

#include "isp/eeprom_read_out.h"
#include "isp/target_info.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/fuse_lines.h"

namespace cli {
namespace {

// How much of the EEPROM holds something other than the erased 0xFF.
std::string EepromUseText(const isp::TargetInfo& info) {
  if (!info.eepromRead) return "nicht lesbar (Lock-Bits Modus 3)";
  const isp::EepromUse use = isp::EepromUseOf(info.eeprom);
  if (use.used == 0) return "leer (alle 1024 Bytes 0xFF)";
  char text[96];
  std::snprintf(text, sizeof text, "%d von 1024 Bytes nicht 0xFF, das letzte bei 0x%03X", use.used,
                use.lastUsed);
  return text;
}

}  // namespace

int InfoCommand(BoardSession& session) {
  const int boxes = session.ui.boxes();
  isp::TargetInfo info;
  if (!isp::ReadTargetInfo(session.programmer, &info)) {
    ExplainSilentFailure(session, boxes);
    session.console.line("Info: Fehler");
    return 1;
  }
  Console& out = session.console;
  const isp::Signature& s = info.signature;
  char signature[16];
  std::snprintf(signature, sizeof signature, "%02X %02X %02X", s[0], s[1], s[2]);
  // The fuse tables are the ATmega32's: for another chip, or none, they
  // would say something wrong.
  const std::string problem = isp::SignatureProblem(s);
  if (!problem.empty()) {
    out.line(ErrorLine(problem));
    out.line("Info: Fehler");
    return 1;
  }
  out.line(std::string("Signatur:   ") + signature + "  ATmega32");
  const isp::FuseBytes& f = info.fuses;
  for (const std::string& line : FuseLines(f.low, f.high)) out.line(line);
  out.line(LockLine(f.lock));
  out.line("EEPROM:     " + EepromUseText(info));
  return 0;
}

}  // namespace cli
