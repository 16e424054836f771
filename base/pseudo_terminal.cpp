#include "base/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace base {

int OpenPseudoTerminal(int flags, std::string* slavePath) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | flags);
  if (master < 0) return -1;
  char name[128];
  // ptsname_r answers with the error number itself.
  const int error = ::grantpt(master) != 0 || ::unlockpt(master) != 0
                        ? errno
                        : ::ptsname_r(master, name, sizeof name);
  if (error != 0) {
    ::close(master);
    errno = error;
    return -1;
  }
  *slavePath = name;
  return master;
}

bool ClearAbandonedExclusive(int slaveFd) {
  int exclusive = 0;
  if (slaveFd < 0 || ::ioctl(slaveFd, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return false;
  // A live holder's flock refuses ours, and its flag stays. The flag is
  // cleared while the lock is ours, so no opener can have taken the port in
  // between and have its own fresh flag cleared.
  if (::flock(slaveFd, LOCK_EX | LOCK_NB) != 0) return false;
  const bool cleared = ::ioctl(slaveFd, TIOCNXCL) == 0;
  ::flock(slaveFd, LOCK_UN);
  return cleared;
}

}  // namespace base
