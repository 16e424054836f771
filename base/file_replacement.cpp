#include "base/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "base/write_all.h"

namespace base {
namespace {

constexpr std::size_t kRandomLetters = 6;

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A rename lasts only once the folder's entry is on disk.
void SyncFolderOf(const std::filesystem::path& file) {
  const int folder = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    static_cast<void>(::fsync(folder));
    ::close(folder);
  }
}

std::size_t NameMax(const std::filesystem::path& folder) {
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return nameMax > 0 ? static_cast<std::size_t>(nameMax) : std::size_t{NAME_MAX};
}

// Opened with the mode it is to keep, so that the umask applies to a new
// file as it would to any other, without asking the process for its umask.
// mkstemp would give 0600.
int CreateTemp(const std::string& prefix, mode_t mode, std::string* path) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (std::size_t i = 0; i < kRandomLetters; ++i)
      name += kLetters[pick() % (sizeof kLetters - 1)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) *path = name;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string TemporaryPrefix(const std::string& filename, std::size_t nameMax) {
  const std::size_t extra = 2 + kRandomLetters;  // "." before, "." and the letters after
  std::string visible = filename;
  if (nameMax > extra && visible.size() > nameMax - extra) {
    std::size_t keep = nameMax - extra;
    while (keep > 0 && (static_cast<unsigned char>(visible[keep]) & 0xC0) == 0x80) --keep;
    visible.resize(keep);
  }
  return "." + visible + ".";
}

FileReplacement::~FileReplacement() {
  discard();
}

int FileReplacement::create(const std::filesystem::path& target) {
  discard();
  target_ = target;
  const std::filesystem::path folder = FolderOf(target);
  struct stat existing {};
  const bool keepsMode = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  // Never wider than the old file while it is still empty and before the
  // mode bits are set exactly below.
  const mode_t mode = keepsMode ? (existing.st_mode & 0777) : 0666;
  const std::string prefix =
      (folder / TemporaryPrefix(target.filename().string(), NameMax(folder))).string();
  std::string path;
  const int fd = CreateTemp(prefix, mode, &path);
  if (fd < 0) return errno;
  fd_ = fd;
  temporary_ = path;
  if (!keepsMode) return 0;
  // Owner and group first: a change of owner clears set-user-ID bits.
  if (::geteuid() == 0) {
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
      const int error = errno;
      discard();
      return error;
    }
  } else if (existing.st_gid != ::getegid()) {
    // A group the user belongs to is kept; another cannot be, as with cp -p.
    static_cast<void>(::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid));
  }
  if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
    const int error = errno;
    discard();
    return error;
  }
  return 0;
}

int FileReplacement::write(const void* data, std::size_t size) {
  if (fd_ < 0) return EBADF;
  int error = WriteAll(fd_, data, size);
  // Synced before the rename, so that after a power cut the name holds the
  // old content or the whole new one, never an empty file.
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  // A full disk or a network file system may report a lost write only here.
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  return error;
}

int FileReplacement::rename() {
  if (temporary_.empty() || fd_ >= 0) return EBADF;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
  temporary_.clear();
  SyncFolderOf(target_);
  return 0;
}

int FileReplacement::renameIfAbsent() {
  if (temporary_.empty() || fd_ >= 0) return EBADF;
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a hard link is made only where no
    // name stands either.
    if (::link(temporary_.c_str(), target_.c_str()) != 0) return errno;
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  SyncFolderOf(target_);
  return 0;
}

void FileReplacement::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

Replaced ReplaceFile(const std::filesystem::path& target, const void* data, std::size_t size) {
  for (int attempt = 0;; ++attempt) {
    FileReplacement replacement;
    if (const int error = replacement.create(target); error != 0)
      return Replaced{Replaced::Step::kCreate, error};
    if (const int error = replacement.write(data, size); error != 0)
      return Replaced{Replaced::Step::kWrite, error};
    const int error = replacement.rename();
    if (error == 0) return {};
    if (error != ENOENT || attempt > 0) return Replaced{Replaced::Step::kRename, error};
  }
}

void RemoveInterruptedReplacements(const std::filesystem::path& folder,
                                   const std::string& filename) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::string prefix = TemporaryPrefix(filename, NameMax(folder));
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kRandomLetters ||
        name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::filesystem::path path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(listing);
}

}  // namespace base
