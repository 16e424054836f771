#include "desktop/platform_start.h"

#include <cstdlib>

namespace desktop {
namespace {

QtMessageHandler previousHandler = nullptr;

void EndFailedStartWithOne(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  previousHandler(type, context, message);
  // Nothing of the application exists yet that would need an orderly end.
  if (type == QtFatalMsg) std::_Exit(1);
}

}  // namespace

PlatformStartGuard::PlatformStartGuard() {
  previousHandler = qInstallMessageHandler(EndFailedStartWithOne);
}

PlatformStartGuard::~PlatformStartGuard() {
  qInstallMessageHandler(previousHandler);
}

}  // namespace desktop
