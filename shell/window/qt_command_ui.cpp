#include "shell/window/qt_command_ui.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>

#include "base/shown_name.h"
#include "isp/d2xx_unit.h"
#include "shell/window/linked_serva_port.h"
#include "shell/window/window_stop.h"

namespace shell {

void ShowQtErrorBox(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), QString::fromLocal8Bit(text),
                  QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.setWindowModality(Qt::ApplicationModal);
  box.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box.move(frame.topLeft());
  }
  box.exec();
}

void QtCommandUi::showErrorBox(const std::string& text) {
  // Stopped by a signal, the window closes once the command has let the
  // target go; a box would wait for a click that may never come.
  if (WindowStopRequested()) return;
  // Said before the box, which waits for a click.
  if (openHint_ && isp::IsOpenFailureBox(text)) {
    // It may name TORVIK_FTDI's value or the socket's folder, which may
    // hold any byte.
    std::fprintf(stderr, "%s\n", base::ShownName(openHint_()).c_str());
    std::fflush(stderr);
  }
  runBeforeBox();
  ShowQtErrorBox(text);
}

void QtCommandUi::pumpMessages() {
  QCoreApplication::processEvents();
}

void QtCommandUi::discardTerminalInput() {
  // The Terminal tab's port: SERVA has one per process.
  LinkedServaPort().clearBuffer();
}

}  // namespace shell
