// TELMA1, the I/O panel: polls a serial I/O device on COM1 or COM2.
#include "iopanel/form/telma_app.h"
#include "iopanel/serva_library.h"
#include "serialline/standard_descriptors.h"

int main(int argc, char* argv[]) {
  serva::OpenStandardDescriptors();
  return iopanel::RunTelmaProgram(argc, argv, iopanel::kServaLibraryName);
}
