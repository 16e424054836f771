// Descriptors 0, 1 and 2 open before a program opens anything of its own.
//
// A program started with one of them closed (`torvik read out.hex 2>&-`, a
// daemon's careless parent) would otherwise hand that number to the next
// file, pseudo-terminal or socket it opens, and every later line meant for
// stdout or stderr would land in the HEX file or on the serial line. Header
// only, so that every program can call it as its first step whatever it links:
// the I/O panel links no library of ours.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace serva {

// Which of descriptors 0 to 2 the program found closed at its start; one bit
// per descriptor (1 << fd). Only OpenStandardDescriptors sets it.
inline int closedAtStart = 0;

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; an open
// one is left alone. Where /dev/null cannot be opened, the program ends with
// status 1 at once, before it could write into a file it opened: it cannot
// say why, as its stderr may be the descriptor that is missing.
inline void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is `fd`: the ones below it are open.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) ::_exit(1);
    closedAtStart |= 1 << fd;
  }
}

// The descriptor was closed when the program started and is /dev/null now:
// text whose reader it was (the table, the version) never reaches anyone,
// and a program whose product that text is has failed, as with a full disk.
inline bool ClosedAtStart(int fd) {
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO && (closedAtStart & (1 << fd)) != 0;
}

}  // namespace serva
