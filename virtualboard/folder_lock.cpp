#include "virtualboard/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "virtualboard/board_folder.h"

namespace vboard::device {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::take(const std::filesystem::path& folder, std::string* error) {
  heldElsewhere_ = false;
  if (!PrepareBoardFolder(folder, error)) return false;
  const std::filesystem::path path = folder / "board.lock";
  struct stat info {};
  // Looked at first: opening a device node someone put there could act on it.
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    *error = path.string() + " ist keine gewöhnliche Datei; bitte entfernen";
    return false;
  }
  // Not through a symlink, and not blocking on a FIFO someone put there.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = path.string() + " lässt sich nicht öffnen: " + std::strerror(errno);
    return false;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = path.string() + " ist keine gewöhnliche Datei; bitte entfernen";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int failure = errno;
    ::close(fd);
    heldElsewhere_ = failure == EWOULDBLOCK;
    *error = heldElsewhere_
                 ? "ein anderes virtual-board oder ein Programm am libusb-Ersatz benutzt das "
                   "Board in " +
                       folder.string() + " schon (es hält " + path.string() +
                       "); erst dieses beenden"
                 : path.string() + " lässt sich nicht sperren: " + std::strerror(failure);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace vboard::device
