#include "iopanel/form/telma_app.h"

#include <QApplication>
#include <optional>

#include "desktop/display_check.h"
#include "desktop/german_translations.h"
#include "desktop/plain_dialog_buttons.h"
#include "desktop/platform_start.h"
#include "iopanel/form/message_boxes.h"
#include "iopanel/form/telma_form.h"
#include "iopanel/serva_library.h"
#include "iopanel/serva_port.h"
#include "iopanel/telma_panel.h"

namespace iopanel {

int RunTelma(const char* libraryName) {
  ServaLibrary library(libraryName);
  ServaPort port(library);
  TelmaForm form;
  TelmaPanel panel(port, form);
  // A library or routine that cannot be bound ends the run after its box,
  // with status 1: at the start before the window shows, later from the
  // event loop.
  bool bindingFailed = false;
  form.attach(panel, [&bindingFailed](const BindingFailure& failure) {
    bindingFailed = true;
    ShowBindingErrorBox(failure.what());
    QCoreApplication::exit(kBindingFailedStatus);
  });
  form.run([&panel] { panel.FormLoad(); });
  if (bindingFailed) return kBindingFailedStatus;
  form.show();
  const int status = QApplication::exec();
  return bindingFailed ? kBindingFailedStatus : status;
}

int RunTelmaProgram(int argc, char** argv, const char* libraryName) {
  if (!desktop::WindowCanOpen(argc, argv, "telma1")) return 1;
  std::optional<desktop::PlatformStartGuard> startGuard(std::in_place);
  QApplication app(argc, argv);
  startGuard.reset();
  desktop::InstallGermanTranslations(app);
  desktop::UsePlainDialogButtons();
  return RunTelma(libraryName);
}

}  // namespace iopanel
