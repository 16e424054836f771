#include "shell/window/window_stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

#include "ftdi/stoppable_driver.h"

namespace shell {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t requested = 0;  // the first stop signal's number
// The handler's word to the event loop: one byte when the first signal came.
int wakeRead = -1;
int wakeWrite = -1;

void OnSignal(int signal) {
  if (requested == 0) {
    requested = signal;
    const int saved = errno;
    const char byte = 1;
    static_cast<void>(::write(wakeWrite, &byte, 1));
    errno = saved;
    return;
  }
  if (signal == SIGHUP) return;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool Requested() {
  return requested != 0;
}

// Owns the chosen driver behind the stoppable one.
class OwningStoppableDriver final : public ftdi::StoppableDriver {
 public:
  explicit OwningStoppableDriver(std::unique_ptr<ftdi::FtdiDriver> chosen)
      : StoppableDriver(*chosen, Requested), chosen_(std::move(chosen)) {}

 private:
  std::unique_ptr<ftdi::FtdiDriver> chosen_;
};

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
  if (wakeRead < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
    // A write to a pipe whose reader has gone (stderr into `| head`) fails
    // instead of killing the window in the middle of a command.
    ::signal(SIGPIPE, SIG_IGN);
  }
  return std::make_unique<OwningStoppableDriver>(std::move(chosen));
}

void CloseOnStopSignal(QWidget& window) {
  if (wakeRead < 0) return;
  auto* notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, &window] {
    char byte = 0;
    while (::read(wakeRead, &byte, 1) == 1) {
    }
    notifier->setEnabled(false);
    StopWindow(window);
  });
  // A signal that came before the window was there still closes it.
  if (Requested()) {
    QMetaObject::invokeMethod(
        &window, [&window] { StopWindow(window); }, Qt::QueuedConnection);
  }
}

bool WindowStopRequested() {
  return Requested();
}

int WindowStopStatus() {
  return requested != 0 ? 128 + requested : 0;
}

}  // namespace shell
