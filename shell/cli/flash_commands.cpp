// flash and verify: the file is loaded (Intel HEX by the window's loader, or
// avr-gcc's ELF file), then the upload (or the read-back alone) runs with a
// console view, and after it the file's EEPROM part, when it has one.
#include "isp/flash_upload.h"
#include "isp/verify_command.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/console_progress_view.h"
#include "shell/cli/eeprom_commands.h"
#include "shell/cli/firmware_file.h"

namespace cli {
namespace {

int Outcome(BoardSession& session, const ConsoleProgressView& view, const char* what,
            int boxesBefore) {
  if (!view.succeeded()) ExplainSilentFailure(session, boxesBefore);
  session.console.line(std::string(what) + (view.succeeded() ? ": ok" : ": Fehler"));
  return view.succeeded() ? 0 : 1;
}

// A file the loader refused ends the command before the board is touched;
// the last line still says how it ended, as for every other failure.
int Refused(BoardSession& session, const char* what) {
  session.console.line(std::string(what) + ": Fehler");
  return 1;
}

// The flash sequence over the programmer's image with a console view, then,
// when it succeeded and the file has an EEPROM part, that part's command.
int RunOnImage(BoardSession& session, const char* what,
               void (*sequence)(isp::Programmer&, isp::FlashUploadView&, isp::Pacing),
               const isp::EepromImage& eeprom,
               int (*eepromPart)(BoardSession&, const isp::EepromImage&, isp::Pacing),
               isp::Pacing pacing) {
  const int boxes = session.ui.boxes();
  int status = 0;
  {
    ConsoleProgressView view(session.console,
                             ConsoleProgressView::LoadedBytesPerPage(session.programmer.image()));
    sequence(session.programmer, view, pacing);
    status = Outcome(session, view, what, boxes);
  }
  if (status != 0 || eeprom.empty()) return status;
  return eepromPart(session, eeprom, pacing);
}

}  // namespace

bool LoadFirmwareForCommand(const std::string& file, Console& console, isp::FlashImage& image,
                            isp::EepromImage& eeprom) {
  return LoadFirmwareFile(console, file, FileUse::kFlash, image, eeprom);
}

int FlashCommand(BoardSession& session, const std::string& file, isp::Pacing pacing) {
  isp::EepromImage eeprom;
  if (!LoadFirmwareForCommand(file, session.console, session.programmer.image(), eeprom)) {
    return Refused(session, "Flash");
  }
  return FlashLoadedImage(session, eeprom, pacing);
}

int FlashLoadedImage(BoardSession& session, const isp::EepromImage& eeprom, isp::Pacing pacing) {
  // The flash's Chip Erase has just cleared the EEPROM (unless EESAVE is
  // programmed): its part of the file goes in after the flash, never onto a
  // chip whose flash failed.
  return RunOnImage(session, "Flash", isp::ProgramFlash, eeprom, WriteEepromPart, pacing);
}

int VerifyCommand(BoardSession& session, const std::string& file, isp::Pacing pacing) {
  isp::EepromImage eeprom;
  if (!LoadFirmwareForCommand(file, session.console, session.programmer.image(), eeprom)) {
    return Refused(session, "Prüfen");
  }
  return VerifyLoadedImage(session, eeprom, pacing);
}

int VerifyLoadedImage(BoardSession& session, const isp::EepromImage& eeprom, isp::Pacing pacing) {
  return RunOnImage(session, "Prüfen", isp::CheckFlash, eeprom, VerifyEepromPart, pacing);
}

}  // namespace cli
