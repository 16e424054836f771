// The programming commands' error box on the console: one line
// "Fehler: <text>", as the box's title and text read.
#pragma once

#include <string>

#include "isp/command_ui.h"
#include "shell/cli/console.h"

namespace cli {

class ConsoleCommandUi final : public isp::CommandUi {
 public:
  explicit ConsoleCommandUi(Console& console) : console_(console) {}
  void showErrorBox(const std::string& text) override;
  // Nothing waits to be dispatched: there is no window.
  void pumpMessages() override {}

  // How many boxes a command has shown; a command that failed without one
  // still needs a line that says why.
  int boxes() const { return boxes_; }

 private:
  Console& console_;
  int boxes_ = 0;
};

// "Fehler: <text>", or "Fehler" alone for an empty text.
std::string ErrorLine(const std::string& text);

}  // namespace cli
