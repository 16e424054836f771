// Renders the window once per tab, so it can be looked at without a desktop.
#pragma once

#include <QString>
#include <QStringList>

namespace shell {

class Form1;

// Selects each tab in turn as a user would and saves the window's contents
// (menu bar and client area) as "<folder>/tab<i>-<caption>.png". Returns the
// files written, in tab order; an empty list when a file could not be saved.
QStringList RenderTabs(Form1& window, const QString& folder);

}  // namespace shell
