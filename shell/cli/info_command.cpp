// info: the target's fuse and lock bytes with what they select.
#include <cstdio>

#include "isp/fuse_meaning.h"
#include "isp/target_info.h"
#include "shell/cli/board_commands.h"

namespace cli {
namespace {

std::string Hex2(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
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
  const isp::FuseBytes& f = info.fuses;
  Console& out = session.console;
  out.line("Fuse low:   " + Hex2(f.low) + "  Takt: " + isp::ClockMeaning(f.low, f.high) + "; " +
           isp::BrownOutMeaning(f.low));
  out.line("Fuse high:  " + Hex2(f.high) + "  " + isp::BootSectionMeaning(f.high) + "; " +
           isp::ResetVectorMeaning(f.high));
  out.line("            " + isp::InterfaceMeaning(f.high));
  out.line("Lock-Bits:  " + Hex2(f.lock) + "  " + isp::LockMeaning(f.lock));
  return 0;
}

}  // namespace cli
