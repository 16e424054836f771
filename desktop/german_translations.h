// Qt's own texts in German: the file dialog, the message boxes' buttons, the
// fields' context menus. The programs' own texts are German already.
#pragma once

class QCoreApplication;

namespace desktop {

// Loads Qt's German catalogue (Debian's qt6-translations-l10n) whatever the
// user's locale. Without the catalogue Qt keeps its English texts.
void InstallGermanTranslations(QCoreApplication& app);

}  // namespace desktop
