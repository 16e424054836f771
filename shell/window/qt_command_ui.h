// The window side of the programming commands: the error box, the dispatch
// of waiting events, and the terminal's port emptied during an upload.
#pragma once

#include <functional>
#include <string>

#include "isp/command_ui.h"

namespace shell {

// Critical icon, title "Fehler", one OK button, application-modal, centred on
// the screen; returns when the user has closed it.
void ShowQtErrorBox(const std::string& text);

// ShowQtErrorBox and Qt's event dispatch, for the programming commands. A
// failed FT_Open's box keeps its text; what to check goes to stderr, the
// same line the command line prints.
class QtCommandUi final : public isp::CommandUi {
 public:
  // `openHint`: the line for stderr after a failed FT_Open; none when empty.
  explicit QtCommandUi(std::function<std::string()> openHint = {})
      : openHint_(std::move(openHint)) {}
  void showErrorBox(const std::string& text) override;
  void pumpMessages() override;
  void discardTerminalInput() override;

 private:
  std::function<std::string()> openHint_;
};

}  // namespace shell
