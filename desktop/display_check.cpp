#include "desktop/display_check.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace desktop {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt takes its options with one dash or two.
bool NamesOption(const char* arg, const char* option) {
  if (arg[0] == '-' && arg[1] == '-') ++arg;
  return std::strcmp(arg, option) == 0;
}

const char* failingProgram = "";
const char* failingHint = "";
QtMessageHandler qtHandler = nullptr;

// The display the platform plugin tried: the name the user can check.
void SayWhichDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (Set(name)) {
      std::fprintf(stderr, "%s: keine Anzeige (%s=%s lässt sich nicht öffnen)%s\n", failingProgram,
                   name, std::getenv(name), failingHint);
      return;
    }
  }
  std::fprintf(stderr, "%s: keine Anzeige%s\n", failingProgram, failingHint);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's warnings before the failure name the plugin and the display.
  if (type != QtFatalMsg) {
    if (qtHandler != nullptr) qtHandler(type, context, text);
    return;
  }
  SayWhichDisplay();
  std::fflush(stderr);
  // Nothing is set up yet that an orderly exit would need to undo, and the
  // half-made application object must not be destroyed.
  std::_Exit(1);
}

}  // namespace

ExitOnDisplayFailure::ExitOnDisplayFailure(const char* program, const char* hint) {
  failingProgram = program;
  failingHint = hint;
  qtHandler = qInstallMessageHandler(OnQtMessage);
}

ExitOnDisplayFailure::~ExitOnDisplayFailure() {
  qInstallMessageHandler(qtHandler);
}

bool WindowCanOpen(int argc, char** argv, const char* program, const char* hint) {
  if (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return true;
  for (int k = 1; k < argc; ++k) {
    if (NamesOption(argv[k], "-platform") || NamesOption(argv[k], "-display")) return true;
  }
  std::fprintf(stderr, "%s: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer)%s\n", program,
               hint);
  return false;
}

}  // namespace desktop
