// The board tool as a program: its main calls this and nothing else.
#pragma once

#include <functional>

#include "ftdi/driver_choice.h"

namespace shell {

class Form1;

// The driver choice is read from the environment once, here; a command line
// runs its command without a window (and without Qt); no arguments, or Qt's
// own options alone, open the window. Returns the exit status.
int RunTorvik(int argc, char** argv);

// The window as the program runs it, for the program and torvik-snapshot:
// the application object, Qt's German texts and the form's font, the FTDI
// driver `driver` chooses, the error box, one programmer and the window over
// it. `use` gets the window (the program shows it and runs the event loop);
// its result is returned.
int RunTorvikWindow(int argc, char** argv, const ftdi::DriverChoice& driver,
                    const std::function<int(Form1&)>& use);

}  // namespace shell
