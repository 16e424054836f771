#include "shell/window_desktop.h"

#include <QApplication>
#include <QVariant>

#include "desktop/application_font.h"
#include "desktop/german_translations.h"
#include "desktop/ms_sans_serif.h"

namespace shell {

void SetUpTorvikDesktop(QApplication& app) {
  static constexpr const char* kDone = "torvikDesktop";
  if (app.property(kDone).toBool()) return;
  app.setProperty(kDone, true);
  desktop::InstallGermanTranslations(app);
  // The window's sizes are laid out for this font: the tabs, menus, buttons
  // and fields in any other would outgrow or crowd their places.
  desktop::UseApplicationFont(desktop::FormFont());
}

}  // namespace shell
