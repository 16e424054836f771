#include "iopanel/form/telma_app.h"

#include <QApplication>

#include "iopanel/form/message_boxes.h"
#include "iopanel/form/telma_form.h"
#include "iopanel/serva_library.h"
#include "iopanel/serva_port.h"
#include "iopanel/telma_panel.h"

int RunTelma(const char* library_name) {
  ServaLibrary library(library_name, &ShowBindingErrorBox);
  ServaPort port(library);
  TelmaForm form;
  TelmaPanel panel(port, form);
  form.Attach(panel);
  panel.FormLoad();
  form.show();
  return QApplication::exec();
}
