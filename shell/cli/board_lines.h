// What several boards programmed at once show on stderr, from all their
// threads through one lock. On a terminal tall enough for one line per
// board, each board has its line (its name, then its phase and its own
// progress, or its last message), redrawn in place, and every finished line
// of a board stands above them, after its name. Anywhere else a board's
// finished lines (its phases' ends among them) stand one after another,
// after its name. No line is longer than the terminal is wide, so that none
// wraps and breaks the redrawing.
#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "shell/cli/console.h"

namespace cli {

class BoardLines {
 public:
  // `names` as shown (base::ShownName); `redraw`: `out` is a terminal of at
  // least `columns` columns, tall enough for the boards' lines.
  BoardLines(std::ostream& out, bool redraw, std::vector<std::string> names, std::size_t columns);
  BoardLines(const BoardLines&) = delete;
  BoardLines& operator=(const BoardLines&) = delete;

  bool redraws() const { return redraw_; }
  // The texts come as base::ShownName shows them.
  void line(std::size_t board, const std::string& shown);
  // The board's bar (BoardProgressLine).
  void progress(std::size_t board, const Progress& progress);
  // A finished line could not be written.
  bool linesLost() const;

 private:
  std::string row(std::size_t board) const;
  void drawRow(std::size_t board);
  void drawRows();
  bool wrote();

  mutable std::mutex mutex_;
  std::ostream& out_;
  bool redraw_;
  std::vector<std::string> names_;
  std::size_t nameWidth_ = 0;
  std::size_t columns_;
  std::vector<std::string> texts_;  // what each board's line shows after its name
  bool linesLost_ = false;
};

// One board's console output, onto its line among the others.
class BoardLineSink final : public ConsoleSink {
 public:
  BoardLineSink(BoardLines& lines, std::size_t board) : lines_(lines), board_(board) {}
  void line(const std::string& shown) override;
  void progress(const Progress& progress) override { lines_.progress(board_, progress); }
  void endProgress() override {}
  // The board's first error line without its "Fehler: ", for the closing
  // table; empty when it had none.
  const std::string& reason() const { return reason_; }

 private:
  BoardLines& lines_;
  std::size_t board_;
  std::string reason_;
};

// The text clipped to `width` characters (one per character, as the
// tool's texts take them).
std::string ClippedText(const std::string& text, std::size_t width);

}  // namespace cli
