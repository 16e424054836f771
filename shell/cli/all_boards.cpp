#include "shell/cli/all_boards.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/shown_name.h"
#include "ftdi/chip_list.h"
#include "ftdi/open_hint.h"
#include "isp/programmer.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/board_lines.h"
#include "shell/cli/board_targets.h"
#include "shell/cli/chip_at_index.h"
#include "shell/cli/console_notes.h"
#include "shell/cli/interruption.h"
#include "shell/cli/progress_line.h"
#include "shell/cli/run_command_line.h"
#include "shell/cli/sleeping_waits.h"

namespace cli {
namespace {

struct BoardResult {
  bool ok = false;
  std::string reason;  // why it failed, as its first error line said
  double seconds = 0;
};

// The command's name in the closing line, as its one-board outcome reads.
std::string CommandCaption(const Invocation& invocation) {
  switch (invocation.command) {
    case Command::kFlash:
      return "Flash";
    case Command::kVerify:
      return "Prüfen";
    case Command::kFuses:
      return invocation.preset.caption;
    case Command::kRead:
      return "Lesen";
    default:
      return "Info";
  }
}

// The size of the terminal on stderr; 80 by 24 when it cannot be asked.
void TerminalSize(std::size_t* columns, std::size_t* rows) {
  winsize size{};
  const bool known = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  *columns = known ? size.ws_col : 80;
  *rows = known && size.ws_row > 0 ? size.ws_row : 24;
}

// One board, on its own thread: its own driver from the choice (a value,
// never the environment), its own programmer, views and console.
BoardResult RunBoard(const Invocation& invocation, const BoardTarget& target,
                     const isp::FlashImage& image, BoardLines& lines, std::size_t k) {
  const auto started = std::chrono::steady_clock::now();
  BoardLineSink sink(lines, k);
  Console console(sink, lines.redraws());
  ConsoleNotes notes(console);
  const auto chosen = ftdi::ChooseFtdiDriver(target.choice, notes);
  ChipAtIndex atIndex(*chosen, target.index);
  InterruptibleDriver driver(atIndex);
  ConsoleCommandUi ui(console, OpenHintOf(driver));
  SleepingWaits waits;
  isp::Programmer programmer(driver, ui, waits);
  BoardSession session{programmer, ui, console};
  const isp::Pacing pacing = invocation.paced ? isp::Pacing::kWindow : isp::Pacing::kDatasheet;
  int status = kExitFailed;
  switch (invocation.command) {
    case Command::kFlash:
      programmer.image() = image;
      status = FlashLoadedImage(session, pacing);
      break;
    case Command::kVerify:
      programmer.image() = image;
      status = VerifyLoadedImage(session, pacing);
      break;
    case Command::kFuses:
      status = FusesCommand(session, invocation.preset);
      break;
    case Command::kRead:
      status = ReadCommand(session, BoardFileName(invocation.file, target.fileTag), pacing);
      break;
    default:
      status = InfoCommand(session);
      break;
  }
  // A stop makes the next chip call fail, so a board that is done was done
  // before it, and stays done.
  if (status != 0 && InterruptionRequested() && !ui.toldInterruption()) {
    console.line(ErrorLine(kInterruptedText));
  }
  BoardResult result;
  result.ok = status == 0;
  result.reason = sink.reason();
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

// Serial number, result and time, one row per board, in the boards' order.
void ShowTable(const std::vector<BoardTarget>& boards, const std::vector<BoardResult>& results,
               Console& console) {
  std::size_t nameWidth = std::string("Board").size();
  std::size_t resultWidth = std::string("Ergebnis").size();
  std::vector<std::string> shown;
  for (std::size_t k = 0; k < boards.size(); ++k) {
    nameWidth = std::max(nameWidth, base::ShownWidth(base::ShownName(boards[k].name)));
    shown.push_back(results[k].ok ? " ok " : ErrorLine(base::ShownName(results[k].reason)));
    resultWidth = std::max(resultWidth, base::ShownWidth(shown.back()));
  }
  auto pad = [](const std::string& text, std::size_t width) {
    const std::size_t w = base::ShownWidth(text);
    return text + std::string(w < width ? width - w : 0, ' ');
  };
  console.line(pad("Board", nameWidth) + "  " + pad("Ergebnis", resultWidth) + "  Zeit");
  for (std::size_t k = 0; k < boards.size(); ++k) {
    console.line(pad(base::ShownName(boards[k].name), nameWidth) + "  " +
                 pad(shown[k], resultWidth) + "  " + SecondsText(results[k].seconds));
  }
}

}  // namespace

int RunAllBoards(const Invocation& invocation, const ftdi::DriverChoice& choice, Console& console,
                 std::ostream& err, bool terminal) {
  CatchInterruptions();
  const std::string caption = CommandCaption(invocation);
  // The file is loaded once, before any board is touched: every board gets
  // the same image, and a file the loader refuses is said once.
  isp::FlashImage image;
  if (invocation.command == Command::kFlash || invocation.command == Command::kVerify) {
    if (!LoadHexForCommand(image, invocation.file, console)) {
      console.line(caption + ": Fehler");
      return kExitFailed;
    }
  }
  // The virtual board needs no listing: it is the one board there is.
  ftdi::ChipListing listing;
  listing.reached = true;
  if (choice.driver != "virtual") {
    ConsoleNotes notes(console);
    listing = ftdi::ListFtdiChips(choice, notes);
  }
  if (!listing.reached) {
    console.line(ErrorLine(listing.problem));
    console.line(caption + ": Fehler");
    return kExitFailed;
  }
  const std::vector<BoardTarget> boards = BoardTargetsOf(listing, choice, invocation.devices);
  if (boards.empty()) {
    console.line(ErrorLine("kein FT232R gefunden"));
    console.line(ftdi::OpenHintLine({ftdi::OpenProblem::kNoChip, {}}));
    console.line(caption + ": Fehler");
    return kExitFailed;
  }

  std::size_t columns = 80;
  std::size_t rows = 24;
  if (terminal) TerminalSize(&columns, &rows);
  std::vector<std::string> names;
  for (const BoardTarget& board : boards) names.push_back(board.name);
  // A terminal too low for every board's line cannot redraw them in place.
  BoardLines lines(err, terminal && boards.size() < rows, names, columns);
  std::vector<BoardResult> results(boards.size());
  {
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < boards.size(); ++k) {
      try {
        threads.emplace_back(
            [&, k] { results[k] = RunBoard(invocation, boards[k], image, lines, k); });
      } catch (const std::system_error&) {
        // The system gives no more threads: this board is not touched.
        results[k].reason = "kein Thread mehr für dieses Board";
        lines.line(k, ErrorLine(results[k].reason));
      }
    }
    for (std::thread& thread : threads) thread.join();
  }

  ShowTable(boards, results, console);
  const auto done = std::count_if(results.begin(), results.end(),
                                  [](const BoardResult& result) { return result.ok; });
  console.line(caption + ": " + std::to_string(done) + " von " + std::to_string(boards.size()) +
               (boards.size() == 1 ? " Board ok" : " Boards ok"));
  if (InterruptionRequested()) return InterruptedExitStatus();
  if (lines.linesLost() || console.linesLost()) return kExitFailed;
  return done == static_cast<long>(boards.size()) ? kExitOk : kExitFailed;
}

}  // namespace cli
