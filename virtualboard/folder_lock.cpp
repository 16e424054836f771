/*
 * Keeps one flock on a board folder through the descriptor in fd_. take() prepares the folder,
 * opens the lock file and locks it, and fd_ is set only once all three have worked, so after a
 * failed first take the destructor has nothing to close.
 */
#include "virtualboard/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/regular_file.h"
#include "base/system_error.h"
#include "virtualboard/board_folder.h"

namespace vboard {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::take(const std::filesystem::path& folder, std::string* error) {
  heldElsewhere_ = false;
  if (!PrepareBoardFolder(folder, error)) return false;
  const std::filesystem::path path = folder / "board.lock";
  // Not a device node someone put there (opening it could act on it), not
  // through a symlink, and not blocking on a FIFO.
  const base::OpenedFile opened =
      base::OpenRegularFile(path, {.followSymlink = false, .access = O_RDWR | O_CREAT});
  if (opened.notAFile()) {
    *error = path.string() + " " + base::KindText(opened.kind) + "; bitte entfernen";
    return false;
  }
  if (!opened.ok()) {
    *error = path.string() + " lässt sich nicht öffnen: " + base::SystemErrorText(opened.error);
    return false;
  }
  const int fd = opened.fd;
  // LOCK_NB makes a lock already held fail at once with EWOULDBLOCK instead of waiting. The lock
  // belongs to this open of the file, so a second FolderLock in the same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno.
    const int failure = errno;
    ::close(fd);
    heldElsewhere_ = failure == EWOULDBLOCK;
    *error = heldElsewhere_
                 ? "ein anderes virtual-board oder ein Programm am libusb-Ersatz benutzt das "
                   "Board in " +
                       folder.string() + " schon (es hält " + path.string() +
                       "); erst dieses beenden"
                 : path.string() + " lässt sich nicht sperren: " + base::SystemErrorText(failure);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace vboard
