// flash and verify: the file is loaded by the window's loader, then the
// upload (or the read-back alone) runs with a console view.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/shown_name.h"
#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "isp/verify_command.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/console_hex_loader_view.h"
#include "shell/cli/console_progress_view.h"
#include "shell/cli/hex_file_problem.h"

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

}  // namespace

// The loader ends quietly on a file it cannot open (the window's dialog
// only offers files that exist); the command line says why.
bool LoadHexForCommand(isp::FlashImage& image, const std::string& file, Console& console) {
  ConsoleHexLoaderView view(file, console);
  const isp::HexLoadResult loaded = isp::LoadHexFile(image, view);
  if (loaded.kind == isp::HexLoadResult::kNotChosen) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const int error = fd < 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
    console.line(ErrorLine(FileProblem(file, error)));
  }
  if (!loaded) return false;
  char range[64];
  std::snprintf(range, sizeof range, ": %zu Bytes bis Adresse 0x%04X, %d Seiten",
                image.loaded.count(), image.highestAddress, isp::PageCount(image));
  console.line(base::ShownName(file) + range);
  return true;
}

int FlashCommand(BoardSession& session, const std::string& file, isp::Pacing pacing) {
  if (!LoadHexForCommand(session.programmer.image(), file, session.console)) {
    return Refused(session, "Flash");
  }
  return FlashLoadedImage(session, pacing);
}

int FlashLoadedImage(BoardSession& session, isp::Pacing pacing) {
  const int boxes = session.ui.boxes();
  ConsoleProgressView view(session.console,
                           ConsoleProgressView::LoadedBytesPerPage(session.programmer.image()));
  isp::ProgramFlash(session.programmer, view, pacing);
  return Outcome(session, view, "Flash", boxes);
}

int VerifyCommand(BoardSession& session, const std::string& file, isp::Pacing pacing) {
  if (!LoadHexForCommand(session.programmer.image(), file, session.console)) {
    return Refused(session, "Prüfen");
  }
  return VerifyLoadedImage(session, pacing);
}

int VerifyLoadedImage(BoardSession& session, isp::Pacing pacing) {
  const int boxes = session.ui.boxes();
  ConsoleProgressView view(session.console,
                           ConsoleProgressView::LoadedBytesPerPage(session.programmer.image()));
  isp::CheckFlash(session.programmer, view, pacing);
  return Outcome(session, view, "Prüfen", boxes);
}

}  // namespace cli
