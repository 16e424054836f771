#include "shell/cli/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/shown_name.h"
#include "isp/hex_load_messages.h"
#include "shell/cli/hex_file_problem.h"
#include "shell/cli/interruption.h"

namespace cli {
namespace {

bool WriteAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// In a folder with the sticky bit (/tmp), only the file's owner, the
// folder's owner and root may rename over a name: the kernel's rule, asked
// before the read, since the rename comes only after it.
bool StickyFolderRefuses(const struct stat& folder, const struct stat& file) {
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && folder.st_uid != me;
}

}  // namespace

std::string FileReplacement::TemporaryPattern(const std::string& filename, std::size_t nameMax) {
  const std::size_t extra = 8;  // "." before, ".XXXXXX" after
  std::string visible = filename;
  if (nameMax > extra && visible.size() > nameMax - extra) {
    std::size_t keep = nameMax - extra;
    // Cut at a character's start, so that a UTF-8 name stays readable.
    while (keep > 0 && (static_cast<unsigned char>(visible[keep]) & 0xC0) == 0x80) --keep;
    visible.resize(keep);
  }
  return "." + visible + ".XXXXXX";
}

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
  problem_ = prepare();
}

std::string FileReplacement::prepare() {
  if (path_.empty()) return "\"\": kein Dateiname";
  const std::string name = base::ShownName(path_);
  struct stat existing {};
  const bool exists = ::lstat(path_.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    // ENOTDIR ("x/" after a file), ENAMETOOLONG, ELOOP, EACCES.
    return errno == ENOTDIR && path_.back() == '/' ? name + ": kein Dateiname"
                                                   : FileProblem(path_, errno);
  }
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    return isp::NotAFileMessage(name, isp::FileKindText(existing.st_mode));
  }
  // "x/" names a folder's contents, never a file, even when nothing is there.
  if (path_.back() == '/') return name + ": kein Dateiname";

  const std::filesystem::path target(path_);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) {
    return errno == ENOENT ? name + ": den Ordner gibt es nicht" : FileProblem(path_, errno);
  }
  if (exists && StickyFolderRefuses(folderInfo, existing)) {
    return name + ": gehört einem anderen Benutzer, und der Ordner erlaubt das Ersetzen nicht";
  }

  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  temporary_ = (folder / TemporaryPattern(target.filename().string(),
                                          nameMax > 0 ? static_cast<std::size_t>(nameMax)
                                                      : std::size_t{NAME_MAX}))
                   .string();
  {
    const StopSignalsDeferred deferred;
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ >= 0) RemoveOnSecondSignal(temporary_);
  }
  if (fd_ < 0) {
    return errno == ENOENT ? name + ": den Ordner gibt es nicht" : FileProblem(path_, errno);
  }

  mode_t mode = 0;
  if (exists && S_ISREG(existing.st_mode)) {
    // Owner and group first: a change of owner clears set-user-ID bits.
    if (::geteuid() == 0) {
      if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) return FileProblem(path_, errno);
    } else if (existing.st_gid != ::getegid()) {
      // A group the user belongs to is kept; another cannot be, as with cp -p.
      static_cast<void>(::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid));
    }
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) return FileProblem(path_, errno);
  return {};
}

void FileReplacement::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  const StopSignalsDeferred deferred;
  ::unlink(temporary_.c_str());
  ForgetOnSecondSignal();
  temporary_.clear();
}

FileReplacement::~FileReplacement() {
  discard();
}

std::string FileReplacement::commit(const std::string& contents) {
  if (!problem_.empty()) return problem_;
  bool written = WriteAll(fd_, contents) && ::fsync(fd_) == 0;
  int error = written ? 0 : errno;
  if (::close(fd_) != 0 && written) {
    written = false;
    error = errno;
  }
  fd_ = -1;
  if (written) {
    const StopSignalsDeferred deferred;
    if (::rename(temporary_.c_str(), path_.c_str()) == 0) {
      ForgetOnSecondSignal();
      temporary_.clear();
      return {};
    }
    error = errno;
  }
  discard();
  return FileProblem(path_, error != 0 ? error : EIO);
}

}  // namespace cli
