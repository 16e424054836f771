// One font for the whole program: menus, tabs, buttons, dialogs.
#pragma once

class QFont;

namespace desktop {

// Makes `font` the application's font for every kind of widget. A desktop's
// platform theme gives menus, message boxes and item views fonts of their
// own, which the application's plain default font does not reach; a control
// that sets a font itself keeps it.
void UseApplicationFont(const QFont& font);

}  // namespace desktop
