/*
 * Looks at the environment first, then at the arguments, and prints one line when neither names a
 * platform or display. It tests only that something is named, not that it works.
 */
#include "desktop/display_check.h"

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
  // Skipping one dash makes "--platform" compare equal to "-platform".
  if (arg[0] == '-' && arg[1] == '-') ++arg;
  return std::strcmp(arg, option) == 0;
}

}  // namespace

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
