// The programming commands' error box on the console: one line
// "Fehler: <text>", as the box's title and text read. After Ctrl+C the box
// of the call that was made to fail says "Fehler: abgebrochen" instead.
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
  // A programming command runs with no terminal open beside it.
  void discardTerminalInput() override {}

  // How many boxes a command has shown; a command that failed without one
  // still needs a line that says why.
  int boxes() const { return boxes_; }
  bool toldInterruption() const { return toldInterruption_; }

 private:
  Console& console_;
  int boxes_ = 0;
  bool toldInterruption_ = false;
};

// "Fehler: <text>", or "Fehler" alone for an empty text.
std::string ErrorLine(const std::string& text);

inline constexpr char kInterruptedText[] = "abgebrochen";

}  // namespace cli
