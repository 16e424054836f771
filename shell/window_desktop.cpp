#include "shell/window_desktop.h"

#include <QApplication>
#include <QVariant>

#include "desktop/german_translations.h"

namespace shell {

void SetUpTorvikDesktop(QApplication& app) {
  static constexpr const char* kDone = "torvikDesktop";
  if (app.property(kDone).toBool()) return;
  app.setProperty(kDone, true);
  desktop::InstallGermanTranslations(app);
}

}  // namespace shell
