// Pseudo-terminals as the devices offer them for a serial port: the device
// keeps the master, a program opens the slave as its COM port.
#pragma once

#include <string>

namespace base {

// A new pseudo-terminal's master, granted and unlocked, opened read-write,
// never as the controlling terminal, with `flags` (O_NONBLOCK, O_CLOEXEC)
// on top; `slavePath` gets the slave's name. -1 with errno set when the
// system has none to give.
int OpenPseudoTerminal(int flags, std::string* slavePath);

// Clears the exclusive flag of the pty whose slave `slaveFd` holds open,
// when its holder is gone; true when it did. The kernel keeps the flag
// (TIOCEXCL) after the program that set it has ended, killed before it
// could clear it, and from then on refuses every open but root's, and SERVA
// refuses root too, for as long as the pty lives. Only a holder of a
// descriptor can clear it, as the device is. SERVA always takes an flock
// with the flag, so a flag that is set while nobody holds the flock has no
// live holder. A program that sets the flag without an flock loses it here:
// that is the price of a port that comes back after a killed program.
// Called a few times a second.
bool ClearAbandonedExclusive(int slaveFd);

}  // namespace base
