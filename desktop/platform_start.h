// Qt ends a start that finds nothing to open a window on with a fatal
// message, which aborts (exit status 134, a core file): DISPLAY names an X
// server that is gone (an ssh session whose forwarding ended), WAYLAND_DISPLAY
// a compositor that is not there, QT_QPA_PLATFORM a plugin there is none of.
// The display check before the start sees only empty variables; this covers
// the rest.
#pragma once

#include <QtGlobal>

namespace desktop {

// While one lives (around the QApplication's construction), a fatal Qt
// message is printed as Qt prints it and the program ends with 1, as for no
// display at all. Other messages go where they went before.
class PlatformStartGuard {
 public:
  PlatformStartGuard();
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

}  // namespace desktop
