#include "shell/cli/console_hex_loader_view.h"

#include "base/shown_name.h"
#include "shell/cli/console_command_ui.h"

namespace cli {

std::string ConsoleHexLoaderView::listingLine(int k) const {
  if (k < 0 || k >= listingLineCount()) return {};
  return lines_[static_cast<std::size_t>(k)];
}

void ConsoleHexLoaderView::replaceListingLine(int k, const std::string& line) {
  if (k < 0 || k >= listingLineCount()) return;
  lines_[static_cast<std::size_t>(k)] = line;
}

void ConsoleHexLoaderView::showMessage(const std::string& text) {
  // The loader names the file itself when it refuses what the name is ("x
  // ist ein Ordner, keine HEX-Datei"); its other messages are about a line
  // of the file, which the console names first, as a compiler would.
  const std::string namedAs = path_ + " ist ";
  const bool named = text.compare(0, namedAs.size(), namedAs) == 0;
  console_.line(
      ErrorLine(base::ShownName(path_) + (named ? text.substr(path_.size()) : ": " + text)));
}

}  // namespace cli
