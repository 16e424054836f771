/*
 * Judges the name by stat or lstat, opens it, then judges the descriptor itself by fstat, since
 * only that speaks for the file really opened; a descriptor that fails there is closed, so only
 * success hands one to the caller.
 */
#include "base/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace base {
namespace {

OpenedFile Failed(int error) {
  OpenedFile result;
  result.error = error;
  return result;
}

OpenedFile NotAFile(FileKind kind) {
  OpenedFile result;
  result.kind = kind;
  return result;
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path, OpenRequest request) {
  const bool create = (request.access & O_CREAT) != 0;
  // A file made through a dangling link would land wherever the link points.
  const bool follow = request.followSymlink && !create;
  struct stat info {};
  const int looked = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  // With O_CREAT a missing name is no failure: looked stays -1, the type check is skipped and open
  // makes the file.
  if (looked != 0 && !(create && errno == ENOENT)) return Failed(errno);
  if (looked == 0 && !S_ISREG(info.st_mode)) return NotAFile(KindOf(info.st_mode));

  const int flags = request.access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    // ELOOP: the name became a symlink since the look.
    return !follow && errno == ELOOP ? NotAFile(FileKind::kSymlink) : Failed(errno);
  }
  if (::fstat(fd, &info) != 0) {
    // close may overwrite errno, so it is saved first.
    const int error = errno;
    ::close(fd);
    return Failed(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return NotAFile(KindOf(info.st_mode));
  }
  OpenedFile result;
  result.fd = fd;
  result.size = static_cast<std::uintmax_t>(info.st_size);
  return result;
}

}  // namespace base
