#include <QApplication>

#include "shell/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options; the tool has none
  shell::Form1 window;
  window.show();
  return app.exec();
}
