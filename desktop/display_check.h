// Before a window start: whether Qt has anything to open a window on. With
// no platform chosen (no QT_QPA_PLATFORM, no -platform) Qt picks xcb or
// wayland, and without DISPLAY and WAYLAND_DISPLAY it aborts inside its
// start-up (exit status 134, a core file), which tells a script or a user on
// a console nothing. Plain C++, checked before any Qt object exists.
#pragma once

namespace desktop {

// True when a window may be tried: a platform was chosen, or DISPLAY or
// WAYLAND_DISPLAY names a display (Qt's -display counts as one). Otherwise
// stderr gets "<program>: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind
// leer)" and `hint` after it, as one line, and the caller ends with 1.
bool WindowCanOpen(int argc, char** argv, const char* program, const char* hint = "");

}  // namespace desktop
