#include "shell/common/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_kind.h"
#include "base/file_replacement.h"
#include "base/regular_file.h"
#include "base/system_error.h"
#include "base/write_all.h"

namespace shell {
namespace {

std::string IoErrorText(const std::filesystem::path& file, int error) {
  return "E/A-Fehler " + std::to_string(error) + " (" + base::SystemErrorText(error) +
         "): " + file.string();
}

// What stands at the file's name when it is not a file: named in the error
// box, since "E/A-Fehler" alone would not tell the user what to remove.
std::string NotAFileText(const std::filesystem::path& file, base::FileKind kind) {
  return "E/A-Fehler: " + file.string() + " " + base::KindText(kind) + ", keine Datei";
}

void CloseQuietly(int fd) {
  // A file opened only for reading has nothing to lose at close.
  (void)::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

SettingsWrite IoError(const std::filesystem::path& file, int error) {
  return SettingsWrite{SettingsWriteOutcome::kIoError, IoErrorText(file, error)};
}

// The old way, kept for the one case the new one cannot serve: a file the
// user may write in a folder the user may not (a shared installation).
SettingsWrite WriteInPlace(const std::filesystem::path& file, const std::string& line) {
  const base::OpenedFile opened =
      base::OpenRegularFile(file, {.followSymlink = false, .access = O_WRONLY});
  if (!opened.ok()) return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};
  int error =
      ::ftruncate(opened.fd, 0) != 0 ? errno : base::WriteAll(opened.fd, line.data(), line.size());
  if (error == 0 && ::fsync(opened.fd) != 0) error = errno;
  if (error != 0) {
    CloseQuietly(opened.fd);
    return IoError(file, error);
  }
  // A full disk or a network file system may report a lost write only here.
  if (::close(opened.fd) != 0) return IoError(file, errno);
  return {};
}

}  // namespace

SettingsRead ReadSettingsFile(const std::filesystem::path& file) {
  SettingsRead result;
  // Missing or not readable: port 0, no message. A symlink to a file is read.
  const base::OpenedFile opened = base::OpenRegularFile(file);
  if (opened.notAFile()) {
    result.ioError = true;
    result.errorText = NotAFileText(file, opened.kind);
  }
  if (!opened.ok()) return result;

  // Nothing behind the 4th character is looked at, so nothing behind it is read.
  char head[4];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(opened.fd, head + got, sizeof head - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.ioError = true;
      result.errorText = IoErrorText(file, errno);
      CloseQuietly(opened.fd);
      return result;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  CloseQuietly(opened.fd);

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

  // A symlink, FIFO or device in its place is replaced, never written
  // through, and a crash leaves the old line or the new one.
  const base::Replaced replaced = base::ReplaceFile(file, line.data(), line.size());
  switch (replaced.failedAt) {
    case base::Replaced::Step::kDone:
      return {};
    case base::Replaced::Step::kCreate: {
      const int error = replaced.error;
      if ((error == EACCES || error == EPERM || error == EROFS) && present && S_ISREG(info.st_mode))
        return WriteInPlace(file, line);
      return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};
    }
    case base::Replaced::Step::kRename:
      if (replaced.error == EISDIR) return SettingsWrite{SettingsWriteOutcome::kNotCreated, {}};
      break;
    case base::Replaced::Step::kWrite:
      break;
  }
  return IoError(file, replaced.error);
}

void RemoveInterruptedWrites(const std::filesystem::path& file) {
  base::RemoveInterruptedReplacements(FolderOf(file), file.filename().string());
}

}  // namespace shell
