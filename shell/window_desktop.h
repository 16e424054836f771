// What the board tool sets up on the desktop before its window exists.
#pragma once

class QApplication;

namespace shell {

// Qt's own texts in German (the file dialog, the message boxes' buttons, the
// fields' context menus). Once per application object; a second call changes
// nothing.
void SetUpTorvikDesktop(QApplication& app);

}  // namespace shell
