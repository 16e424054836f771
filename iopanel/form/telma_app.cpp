#include "iopanel/form/telma_app.h"

#include <QApplication>
#include <optional>

#include "desktop/display_check.h"
#include "desktop/german_translations.h"
#include "desktop/platform_start.h"
#include "iopanel/form/message_boxes.h"
#include "iopanel/form/telma_form.h"
#include "iopanel/serva_library.h"
#include "iopanel/serva_port.h"
#include "iopanel/telma_panel.h"

namespace iopanel {

int RunTelma(const char* libraryName) {
  ServaLibrary library(libraryName, &ShowBindingErrorBox);
  ServaPort port(library);
  TelmaForm form;
  TelmaPanel panel(port, form);
  form.attach(panel);
  panel.FormLoad();
  form.show();
  return QApplication::exec();
}

int RunTelmaProgram(int argc, char** argv, const char* libraryName) {
  if (!desktop::WindowCanOpen(argc, argv, "telma1")) return 1;
  std::optional<desktop::PlatformStartGuard> startGuard(std::in_place);
  QApplication app(argc, argv);
  startGuard.reset();
  desktop::InstallGermanTranslations(app);
  return RunTelma(libraryName);
}

}  // namespace iopanel
