// The window side of the programming commands: the error box and the
// dispatch of waiting events.
#pragma once

#include <string>

namespace shell {

// Critical icon, title "Fehler", one OK button, application-modal, centred on
// the screen; returns when the user has closed it.
void ShowQtErrorBox(const std::string& text);

// Hands ShowQtErrorBox and the event dispatch to the programming commands.
void InstallQtCommandUi();

}  // namespace shell
