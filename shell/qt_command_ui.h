// The window side of the programming commands: the error box, the dispatch
// of waiting events, and the terminal's port emptied during an upload.
#pragma once

#include <string>

#include "isp/command_ui.h"

namespace shell {

// Critical icon, title "Fehler", one OK button, application-modal, centred on
// the screen; returns when the user has closed it.
void ShowQtErrorBox(const std::string& text);

// ShowQtErrorBox and Qt's event dispatch, for the programming commands.
class QtCommandUi final : public isp::CommandUi {
 public:
  void showErrorBox(const std::string& text) override;
  void pumpMessages() override;
  void discardTerminalInput() override;
};

}  // namespace shell
