// What the board tool sets up on the desktop before its window exists.
#pragma once

class QApplication;

namespace shell {

// Qt's own texts in German (the file dialog, the message boxes' buttons, the
// fields' context menus), the form's font, "MS Sans Serif" 8 point, for
// every control that names no other, and the form's look (FormStyle). Once
// per application object; a second call changes nothing.
void SetUpTorvikDesktop(QApplication& app);

}  // namespace shell
