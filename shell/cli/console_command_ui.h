// The programming commands' error box on the console: one line
// "Fehler: <text>", as the box's title and text read. After Ctrl+C the box
// of the call that was made to fail says "Fehler: abgebrochen" instead. A
// failed FT_Open is followed by one line that says what to check
// ("Hinweis: ...", from the driver's reason).
#pragma once

#include <functional>
#include <string>

#include "ftdi/ftdi_driver.h"
#include "isp/command_ui.h"
#include "shell/cli/console.h"

namespace cli {

class ConsoleCommandUi final : public isp::CommandUi {
 public:
  // `openHint`: the line after a failed FT_Open; none when empty.
  explicit ConsoleCommandUi(Console& console, std::function<std::string()> openHint = {})
      : console_(console), openHint_(std::move(openHint)) {}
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
  std::function<std::string()> openHint_;
  int boxes_ = 0;
  bool toldInterruption_ = false;
};

// "Fehler: <text>", or "Fehler" alone for an empty text.
std::string ErrorLine(const std::string& text);

inline constexpr char kInterruptedText[] = "abgebrochen";

// The line after a failed open of `driver`: what to check, in its own
// reason's words.
std::function<std::string()> OpenHintOf(const ftdi::FtdiDriver& driver);

}  // namespace cli
