/*
 * Moves EEPROM contents between board and file: writes or compares a loaded image, saves the whole
 * memory as Intel HEX, or tells in one line how much is in use. Write and verify load their file
 * first and then use the part functions that also serve callers with an image in hand. Around each
 * of these transfers a progress view lives in its own block, so its bar is finished before the
 * result line. The count of error boxes is taken before the transfer, for explaining a failure
 * that showed none.
 */
#include "shell/cli/eeprom_commands.h"

#include <cstdio>
#include <span>
#include <vector>

#include "base/shown_name.h"
#include "isp/eeprom_read_out.h"
#include "isp/eeprom_upload.h"
#include "isp/eeprom_verify.h"
#include "isp/hex_writer.h"
#include "shell/cli/console_progress_view.h"
#include "shell/cli/file_replace.h"
#include "shell/cli/firmware_file.h"
#include "shell/cli/interruption.h"

namespace cli {
namespace {

constexpr int kEepromPages = isp::kEepromSize / isp::kEepromPageBytes;

// The bar counts the EEPROM's pages of 4 bytes and the file's bytes in them.
std::vector<int> LoadedBytesPerPage(const isp::EepromImage& eeprom) {
  std::vector<int> pages(kEepromPages, 0);
  for (int a = 0; a < isp::kEepromSize; ++a) {
    if (eeprom.loaded.test(static_cast<std::size_t>(a))) {
      // Address 9, for instance, counts towards page 9 / 4 = 2; a page the file leaves untouched
      // stays at 0 bytes.
      ++pages[static_cast<std::size_t>(a / isp::kEepromPageBytes)];
    }
  }
  return pages;
}

int Finish(BoardSession& session, bool ok, const char* what, int boxesBefore) {
  if (!ok) ExplainSilentFailure(session, boxesBefore);
  session.console.line(std::string(what) + (ok ? ": ok" : ": Fehler"));
  return ok ? 0 : 1;
}

// Unlike Finish, adds no explanation, so the reason must already have been told.
int Failed(BoardSession& session, const char* what) {
  session.console.line(std::string(what) + ": Fehler");
  return 1;
}

int ReadEepromToFile(BoardSession& session, const std::string& file, isp::Pacing pacing) {
  constexpr const char* kWhat = "EEPROM lesen";
  FileReplacement out(file);
  // Prepared before the chip is read, so an unusable path fails without a wasted read. The target
  // is replaced only by commit(); each earlier return lets the destructor discard the temporary
  // file.
  if (!out.problem().empty()) {
    session.console.line(ErrorLine(out.problem()));
    return Failed(session, kWhat);
  }
  const int boxes = session.ui.boxes();
  isp::EepromImage::Bytes eeprom{};
  bool read = false;
  {
    // A read fetches every byte, so each page counts its full 4 bytes, whatever they hold.
    ConsoleProgressView view(session.console, std::vector<int>(kEepromPages, 4));
    read = isp::ReadOutEeprom(session.programmer, view, &eeprom, pacing);
  }
  // Stopped with Ctrl+C after the last byte, the read is not written either.
  if (!read || InterruptionRequested()) return Finish(session, false, kWhat, boxes);
  // From address 0, as avr-objcopy writes a .eep: eeprom write takes it back.
  const std::string problem = out.commit(isp::IntelHexText(std::span(eeprom)));
  if (!problem.empty()) {
    session.console.line(ErrorLine(problem));
    return Failed(session, kWhat);
  }
  const isp::EepromUse use = isp::EepromUseOf(eeprom);
  char range[96];
  // Negative when no byte differs from 0xFF; the file has been replaced even then, and the command
  // succeeds. A last used address of 31 is shown as 0x01F.
  if (use.lastUsed < 0) {
    std::snprintf(range, sizeof range, ": das EEPROM ist leer, nur der Ende-Satz geschrieben");
  } else {
    std::snprintf(range, sizeof range, ": 0x000 bis 0x%03X geschrieben, dahinter nur 0xFF",
                  use.lastUsed);
  }
  session.console.line(base::ShownName(file) + range);
  return Finish(session, true, kWhat, boxes);
}

}  // namespace

int WriteEepromPart(BoardSession& session, const isp::EepromImage& eeprom, isp::Pacing pacing) {
  const int boxes = session.ui.boxes();
  isp::EepromWriteCount count;
  bool ok = false;
  {
    ConsoleProgressView view(session.console, LoadedBytesPerPage(eeprom));
    isp::WriteEeprom(session.programmer, eeprom, view, pacing, &count);
    // The outcome is the last status text the view received, so it has to be fetched before the
    // view goes out of scope.
    ok = view.succeeded();
  }
  if (ok) {
    session.console.line("EEPROM: " + std::to_string(count.written) + " Bytes geschrieben, " +
                         std::to_string(count.unchanged) + " hatten ihren Wert schon");
  }
  return Finish(session, ok, "EEPROM schreiben", boxes);
}

int VerifyEepromPart(BoardSession& session, const isp::EepromImage& eeprom, isp::Pacing pacing) {
  const int boxes = session.ui.boxes();
  bool ok = false;
  {
    ConsoleProgressView view(session.console, LoadedBytesPerPage(eeprom));
    isp::CheckEeprom(session.programmer, eeprom, view, pacing);
    ok = view.succeeded();
  }
  return Finish(session, ok, "EEPROM prüfen", boxes);
}

namespace {

// The look of `read` at the EEPROM shows no phase of its own.
class QuietView final : public isp::FlashUploadView {
 public:
  // Drops all status and progress; the caller learns the outcome from the return value of
  // ReadOutEeprom instead.
  void setStatusText(const std::string&) override {}
  void setProgressMaximum(int) override {}
  void setProgressPosition(int) override {}
};

}  // namespace

void SayEepromUse(BoardSession& session, isp::Pacing pacing) {
  QuietView quiet;
  isp::EepromImage::Bytes eeprom{};
  if (!isp::ReadOutEeprom(session.programmer, quiet, &eeprom, pacing)) {
    session.console.line("EEPROM: nicht gelesen");
    return;
  }
  const isp::EepromUse use = isp::EepromUseOf(eeprom);
  if (use.used == 0) {
    session.console.line("EEPROM: leer (alle 1024 Bytes 0xFF)");
    return;
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "EEPROM: %d von 1024 Bytes nicht 0xFF, das letzte bei 0x%03X; nicht in dieser "
                "Datei (torvik eeprom read liest es)",
                use.used, use.lastUsed);
  session.console.line(text);
}

int EepromCommand(BoardSession& session, EepromAction action, const std::string& file,
                  isp::Pacing pacing) {
  // Handled before any loading, because for a read the file is the destination and need not exist
  // yet.
  if (action == EepromAction::kRead) return ReadEepromToFile(session, file, pacing);
  const bool write = action == EepromAction::kWrite;
  isp::EepromImage eeprom;
  isp::FlashImage flash;  // an ELF file's flash part, which stays unwritten
  // Loading needs only the console, so a refused file ends the command before the programmer is
  // used.
  if (!LoadFirmwareFile(session.console, file, FileUse::kEeprom, flash, eeprom)) {
    return Failed(session, write ? "EEPROM schreiben" : "EEPROM prüfen");
  }
  return write ? WriteEepromPart(session, eeprom, pacing)
               : VerifyEepromPart(session, eeprom, pacing);
}

}  // namespace cli
