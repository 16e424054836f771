#include "shell/cli/console_hex_loader_view.h"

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
  console_.line(ErrorLine(text));
}

}  // namespace cli
