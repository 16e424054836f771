#include "shell/cli/console_command_ui.h"

namespace cli {

std::string ErrorLine(const std::string& text) {
  return text.empty() ? std::string("Fehler") : "Fehler: " + text;
}

void ConsoleCommandUi::showErrorBox(const std::string& text) {
  ++boxes_;
  console_.line(ErrorLine(text));
}

}  // namespace cli
