#include "shell/window/window_desktop.h"

#include <QApplication>
#include <QStyle>
#include <QVariant>

#include "desktop/application_font.h"
#include "desktop/german_translations.h"
#include "desktop/ms_sans_serif.h"
#include "shell/window/form_style.h"

namespace shell {

void SetUpTorvikDesktop(QApplication& app) {
  static constexpr const char* kDone = "torvikDesktop";
  if (app.property(kDone).toBool()) return;
  app.setProperty(kDone, true);
  desktop::InstallGermanTranslations(app);
  // The window's sizes are laid out for this font: the tabs, menus, buttons
  // and fields in any other would outgrow or crowd their places.
  desktop::UseApplicationFont(desktop::FormFont());
  // Over the style the application chose (Qt's Fusion, or one given with
  // -style): the form's plain buttons, ticks and button face.
  QApplication::setStyle(new FormStyle(QApplication::style()->name()));
}

}  // namespace shell
