// Qt's own texts in German: the file dialog, the message boxes' buttons, the
// fields' context menus, and the numbers, sizes and dates Qt writes. The
// programs' own texts are German already.
#pragma once

class QCoreApplication;

namespace desktop {

// Loads Qt's German catalogue (Debian's qt6-translations-l10n) and makes
// German (Germany) the default locale, whatever the user's locale. Without
// the catalogue Qt keeps its English texts.
void InstallGermanTranslations(QCoreApplication& app);

}  // namespace desktop
