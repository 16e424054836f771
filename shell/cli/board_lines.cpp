#include "shell/cli/board_lines.h"

#include <algorithm>

#include "base/shown_name.h"
#include "shell/cli/progress_line.h"

namespace cli {
namespace {

constexpr char kErrorPrefix[] = "Fehler: ";

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t shown = base::ShownWidth(text);
  return text + std::string(shown < width ? width - shown : 0, ' ');
}

}  // namespace

std::string ClippedText(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // A character starts at every byte that does not continue one.
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 && characters++ == width) {
      return text.substr(0, k);
    }
  }
  return text;
}

BoardLines::BoardLines(std::ostream& out, bool redraw, std::vector<std::string> names,
                       std::size_t columns)
    : out_(out),
      redraw_(redraw),
      names_(std::move(names)),
      columns_(std::max<std::size_t>(columns, 20)),
      texts_(names_.size()) {
  for (std::string& name : names_) name = base::ShownName(name);
  for (const std::string& name : names_) nameWidth_ = std::max(nameWidth_, base::ShownWidth(name));
  if (!redraw_) return;
  for (std::size_t k = 0; k < names_.size(); ++k) out_ << row(k) << "\033[K\n";
  out_.flush();
  wrote();
}

std::string BoardLines::row(std::size_t board) const {
  // The last column stays free: a terminal that wraps at it would move the
  // cursor to the next line.
  return ClippedText(Padded(names_[board], nameWidth_) + "  " + texts_[board], columns_ - 1);
}

bool BoardLines::wrote() {
  if (out_.good()) return true;
  out_.clear();
  return false;
}

// The cursor stands at the start of the line below the boards' lines.
void BoardLines::drawRow(std::size_t board) {
  const std::size_t up = names_.size() - board;
  out_ << "\033[" << up << "A\r" << row(board) << "\033[K\033[" << up << "B\r";
  out_.flush();
  wrote();
}

void BoardLines::drawRows() {
  for (std::size_t k = 0; k < names_.size(); ++k) out_ << '\r' << row(k) << "\033[K\n";
}

void BoardLines::line(std::size_t board, const std::string& shown) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string text = names_[board] + ": " + shown;
  if (!redraw_) {
    out_ << text << '\n';
  } else {
    // The message goes where the first board's line was, and all of them
    // are drawn again below it.
    texts_[board] = shown;
    out_ << "\033[" << names_.size() << "A\r" << text << "\033[K\n";
    drawRows();
  }
  out_.flush();
  if (!wrote()) linesLost_ = true;
}

void BoardLines::progress(std::size_t board, const Progress& progress) {
  const std::string shown = base::ShownName(BoardProgressLine(progress));
  const std::lock_guard<std::mutex> lock(mutex_);
  texts_[board] = shown;
  if (redraw_) drawRow(board);
}

bool BoardLines::linesLost() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return linesLost_;
}

void BoardLineSink::line(const std::string& shown) {
  if (reason_.empty() && shown.rfind(kErrorPrefix, 0) == 0) {
    reason_ = shown.substr(sizeof kErrorPrefix - 1);
  }
  lines_.line(board_, shown);
}

}  // namespace cli
