#include "shell/window/window_stop.h"

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include "base/stop_signals.h"
#include "ftdi/stoppable_driver.h"

namespace shell {
namespace {

// Owns the chosen driver behind the stoppable one.
class OwningStoppableDriver final : public ftdi::StoppableDriver {
 public:
  explicit OwningStoppableDriver(std::unique_ptr<ftdi::FtdiDriver> chosen)
      : StoppableDriver(*chosen, base::StopRequested), chosen_(std::move(chosen)) {}

 private:
  std::unique_ptr<ftdi::FtdiDriver> chosen_;
};

// Set once the handlers are in place: CloseOnStopSignal does nothing without.
bool caught = false;

void StopWindow(QWidget& window) {
  const int status = WindowStopStatus();
  // The window's close would end the loop with 0: the signal's status instead.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp,
                   [status] { QCoreApplication::exit(status); });
  // A box or dialog waits for a click that may never come; closing it lets
  // the command go on to its next chip call, which fails.
  for (int k = 0; k < 8; ++k) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == &window) break;
    modal->close();
  }
  // Held by the window while a command runs, and done when it has ended.
  window.close();
}

}  // namespace

std::unique_ptr<ftdi::FtdiDriver> StoppableOnSignals(std::unique_ptr<ftdi::FtdiDriver> chosen) {
  base::CatchStopSignals();
  // A write to a pipe whose reader has gone (stderr into `| head`) fails
  // instead of killing the window in the middle of a command.
  base::IgnoreBrokenPipes();
  caught = true;
  return std::make_unique<OwningStoppableDriver>(std::move(chosen));
}

void CloseOnStopSignal(QWidget& window) {
  const int wake = base::StopWakeDescriptor();
  if (!caught || wake < 0) return;
  auto* notifier = new QSocketNotifier(wake, QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, wake, &window] {
    char byte = 0;
    while (::read(wake, &byte, 1) == 1) {
    }
    notifier->setEnabled(false);
    StopWindow(window);
  });
  // A signal that came before the window was there still closes it.
  if (base::StopRequested()) {
    QMetaObject::invokeMethod(
        &window, [&window] { StopWindow(window); }, Qt::QueuedConnection);
  }
}

bool WindowStopRequested() {
  return base::StopRequested();
}

int WindowStopStatus() {
  return base::StopExitStatus();
}

}  // namespace shell
