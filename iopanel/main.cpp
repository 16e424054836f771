// TELMA1, the I/O panel: polls a serial I/O device on COM1 or COM2.
#include <QApplication>

#include "desktop/display_check.h"
#include "desktop/german_translations.h"
#include "iopanel/form/telma_app.h"
#include "iopanel/serva_library.h"

int main(int argc, char* argv[]) {
  if (!desktop::WindowCanOpen(argc, argv, "telma1")) return 1;
  QApplication app(argc, argv);
  desktop::InstallGermanTranslations(app);
  return iopanel::RunTelma(iopanel::kServaLibraryName);
}
