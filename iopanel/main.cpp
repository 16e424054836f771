// TELMA1, the I/O panel: polls a serial I/O device on COM1 or COM2.
#include <QApplication>

#include "desktop/german_translations.h"
#include "iopanel/form/telma_app.h"
#include "iopanel/serva_library.h"
#include "serialline/standard_descriptors.h"

int main(int argc, char* argv[]) {
  serva::OpenStandardDescriptors();
  QApplication app(argc, argv);
  desktop::InstallGermanTranslations(app);
  return iopanel::RunTelma(iopanel::kServaLibraryName);
}
