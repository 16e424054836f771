/*
 * Shows errors of the programming commands in a blocking Qt box and lets Qt handle its waiting
 * events when a command asks for it.
 */
#include "shell/qt_command_ui.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace shell {

void ShowQtErrorBox(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), QString::fromLocal8Bit(text),
                  QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.setWindowModality(Qt::ApplicationModal);
  // The size must be settled before the frame is measured for centring.
  box.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box.move(frame.topLeft());
  }
  box.exec();
}

void QtCommandUi::showErrorBox(const std::string& text) {
  // Has to come first, since exec() blocks until the box is closed.
  runBeforeBox();
  ShowQtErrorBox(text);
}

void QtCommandUi::pumpMessages() {
  QCoreApplication::processEvents();
}

}  // namespace shell
