#include "shell/common/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace shell {
namespace {

std::string IoErrorText(const std::filesystem::path& file, int error) {
  return "E/A-Fehler " + std::to_string(error) + " (" + std::strerror(error) +
         "): " + file.string();
}

// What stands at the file's name when it is not a file: named in the error
// box, since "E/A-Fehler" alone would not tell the user what to remove.
std::string NotAFileText(const std::filesystem::path& file, mode_t mode) {
  const char* what = "ein Sondereintrag";
  if (S_ISDIR(mode)) {
    what = "ein Ordner";
  } else if (S_ISFIFO(mode)) {
    what = "eine FIFO";
  } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
    what = "ein Gerät";
  } else if (S_ISSOCK(mode)) {
    what = "ein Socket";
  }
  return "E/A-Fehler: " + file.string() + " ist " + what + ", keine Datei";
}

void CloseQuietly(int fd) {
  // A file opened only for reading has nothing to lose at close.
  (void)::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// ".TORVIK.ini.XXXXXX": hidden, beside the file, so that the rename stays
// inside one file system and a leftover is recognised by its name alone.
std::string TempPrefix(const std::filesystem::path& file) {
  return "." + file.filename().string() + ".";
}
constexpr std::size_t kTempSuffixLength = 6;

bool IsTempName(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + kTempSuffixLength &&
         name.compare(0, prefix.size(), prefix) == 0;
}

// Creates a fresh temp file with mode 0644 less the umask, as the file itself
// was always created (mkstemp would give 0600).
int CreateTemp(const std::filesystem::path& file, std::string* tempPath) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempPrefix(file);
    for (std::size_t i = 0; i < kTempSuffixLength; ++i)
      name += kLetters[pick() % (sizeof kLetters - 1)];
    *tempPath = (FolderOf(file) / name).string();
    const int fd =
        ::open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// -1 with errno set when a write fails.
int WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

SettingsWrite IoError(const std::filesystem::path& file, int error) {
  return SettingsWrite{SettingsWriteOutcome::kIoError, IoErrorText(file, error)};
}

// The old way, kept for the one case the new one cannot serve: a file the
// user may write in a folder the user may not (a shared installation).
SettingsWrite WriteInPlace(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};
  if (WriteAll(fd, line) != 0 || ::fsync(fd) != 0) {
    const int error = errno;
    CloseQuietly(fd);
    return IoError(file, error);
  }
  // A full disk or a network file system may report a lost write only here.
  if (::close(fd) != 0) return IoError(file, errno);
  return {};
}

}  // namespace

SettingsRead ReadSettingsFile(const std::filesystem::path& file) {
  SettingsRead result;
  // Looked at before it is opened: opening a FIFO waits for a writer, and
  // opening a device can act on it (a serial port raises its modem lines).
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return result;  // missing: port 0, no message
  if (!S_ISREG(info.st_mode)) {
    result.ioError = true;
    result.errorText = NotAFileText(file, info.st_mode);
    return result;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return result;  // not readable: port 0, no message
  // The name may have been swapped for something else since the look.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseQuietly(fd);
    result.ioError = true;
    result.errorText = NotAFileText(file, info.st_mode);
    return result;
  }

  // Nothing behind the 4th character is looked at, so nothing behind it is read.
  char head[4];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.ioError = true;
      result.errorText = IoErrorText(file, errno);
      CloseQuietly(fd);
      return result;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  CloseQuietly(fd);

  for (std::size_t i = 0; i < got; ++i) {
    // The first line ended before its 4th character.
    if (head[i] == '\r' || head[i] == '\n') return result;
  }
  if (got == sizeof head && head[3] >= '0' && head[3] <= '9') result.portNumber = head[3] - '0';
  return result;
}

SettingsWrite WriteSettingsFile(const std::filesystem::path& file, std::int32_t portNumber) {
  const std::string line = "COM" + std::to_string(portNumber) + "\r\n";
  // A folder cannot be replaced by a file: the file cannot be created.
  struct stat info {};
  const bool present = ::lstat(file.c_str(), &info) == 0;
  if (present && S_ISDIR(info.st_mode)) return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};

  // The new content goes to a temp file that replaces the old name at once:
  // a symlink, FIFO or device in its place is replaced, never written
  // through, and a crash leaves the old line or the new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string temp;
    const int fd = CreateTemp(file, &temp);
    if (fd < 0) {
      if ((errno == EACCES || errno == EPERM || errno == EROFS) && present && S_ISREG(info.st_mode))
        return WriteInPlace(file, line);
      return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};
    }
    if (WriteAll(fd, line) != 0 || ::fsync(fd) != 0) {
      const int error = errno;
      CloseQuietly(fd);
      ::unlink(temp.c_str());
      return IoError(file, error);
    }
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      return IoError(file, error);
    }
    if (::rename(temp.c_str(), file.c_str()) == 0) {
      // The rename itself lasts only once the folder's entry is on disk.
      const int folder = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder >= 0) {
        (void)::fsync(folder);
        CloseQuietly(folder);
      }
      return {};
    }
    const int error = errno;
    ::unlink(temp.c_str());
    // Another tool starting in this folder took the temp for a leftover.
    if (error == ENOENT && attempt == 0) continue;
    if (error == EISDIR) return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};
    return IoError(file, error);
  }
  return IoError(file, ENOENT);
}

void RemoveInterruptedWrites(const std::filesystem::path& file) {
  const std::filesystem::path folder = FolderOf(file);
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::string prefix = TempPrefix(file);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsTempName(name, prefix)) continue;
    const std::filesystem::path path = folder / name;
    struct stat info {};
    // Only what a write leaves: a file (or a link in its place), never a folder.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(listing);
}

}  // namespace shell
