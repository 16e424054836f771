#include <QApplication>

#include "desktop/german_translations.h"
#include "ftdi/driver_choice.h"
#include "isp/programmer.h"
#include "shell/main_window.h"
#include "shell/qt_command_ui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options; the tool has none
  desktop::InstallGermanTranslations(app);
  // The FTDI driver is chosen once, here, by TORVIK_FTDI; the programming
  // commands get it, and the window's error box, from this one programmer.
  const auto driver = ftdi::FtdiDriverFromEnvironment();
  shell::QtCommandUi commandUi;
  isp::Programmer programmer(*driver, commandUi);
  shell::Form1 window(programmer);
  window.show();
  return app.exec();
}
