// lock MODE [--blb0 M] [--blb1 M]: the ATmega32's lock bits, with the memory
// lock modes 1 to 3 and the boot lock modes 1 to 4 as the datasheet numbers
// them. Lock bits can only be set: each line here says that only a Chip
// Erase, as `torvik flash` begins with, takes them back.
#include "isp/atmega32.h"
#include "isp/fuse_meaning.h"
#include "isp/lock_bits.h"
#include "shell/cli/fuse_lines.h"
#include "shell/cli/fuse_lock_commands.h"

namespace cli {
namespace {

constexpr char kOnlyErase[] =
    "nur ein Chip Erase, wie torvik flash es vor dem Schreiben macht, hebt Lock-Bits wieder auf";

std::string Caption(const LockChoice& choice) {
  std::string caption = "Lock: Modus " + std::to_string(choice.mode);
  if (choice.applicationMode != 0)
    caption += ", BLB0 Modus " + std::to_string(choice.applicationMode);
  if (choice.bootMode != 0) caption += ", BLB1 Modus " + std::to_string(choice.bootMode);
  return caption;
}

isp::BootLock BootLockOf(int mode) {
  return mode == 0 ? isp::BootLock::kFree : isp::BootLockMode(mode);
}

}  // namespace

int LockCommand(BoardSession& session, const LockChoice& choice) {
  Console& out = session.console;
  const std::uint8_t lock =
      isp::LockByte(choice.mode, BootLockOf(choice.applicationMode), BootLockOf(choice.bootMode));
  const std::string caption = Caption(choice);
  if (lock == isp::LockByte(1, isp::BootLock::kFree, isp::BootLock::kFree)) {
    // Writing ones programs nothing: the chip would stay as it is.
    out.line(std::string("Modus 1 heißt keine Sperre, so steht ein gelöschter Chip da; gesetzte "
                         "Lock-Bits lassen sich nicht zurückschreiben: ") +
             kOnlyErase);
    out.line(caption + ": nichts geändert");
    return 0;
  }
  out.line(std::string("Hinweis: ") + kOnlyErase);
  if (isp::ProgrammingLocked(lock)) {
    out.line("Hinweis: in Modus 2 und 3 sind auch die Fuses gesperrt; sie vorher schreiben");
  }
  if (isp::ReadingLocked(lock) && !choice.force) {
    out.line(ErrorLine(
        "Modus 3 sperrt auch das Lesen: torvik read und torvik verify lesen den Flash danach "
        "nicht mehr (mit --force trotzdem setzen)"));
    out.line(caption + ": Fehler");
    return 1;
  }
  out.line(LockLine(lock));
  const int boxes = session.ui.boxes();
  const isp::LockWriteResult result = isp::WriteLockBits(session.programmer, lock);
  if (result.differs) {
    out.line(ErrorLine("die Lock-Bits lesen sich als " + HexByte(result.found) + " statt " +
                       HexByte(lock) + " (" + isp::LockMeaning(result.found) +
                       "): schon gesetzte Lock-Bits bleiben gesetzt; " + kOnlyErase));
  } else if (!result.ok) {
    ExplainSilentFailure(session, boxes);
  }
  out.line(caption + (result.ok ? ": ok" : ": Fehler"));
  return result.ok ? 0 : 1;
}

}  // namespace cli
