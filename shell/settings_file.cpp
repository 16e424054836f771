#include "shell/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell {
namespace {

std::string IoErrorText(const std::filesystem::path& file, int error) {
  return "E/A-Fehler " + std::to_string(error) + " (" + std::strerror(error) +
         "): " + file.string();
}

void CloseQuietly(int fd) {
  // A file opened only for reading has nothing to lose at close.
  (void)::close(fd);
}

}  // namespace

SettingsRead ReadSettingsFile(const std::filesystem::path& file) {
  SettingsRead result;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;  // missing or not readable: port 0, no message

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
  SettingsWrite result;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.outcome = SettingsWriteOutcome::NotCreated;
    return result;
  }
  const std::string line = "COM" + std::to_string(portNumber) + "\r\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.outcome = SettingsWriteOutcome::IoError;
      result.errorText = IoErrorText(file, errno);
      CloseQuietly(fd);
      return result;
    }
    done += static_cast<std::size_t>(n);
  }
  // A full disk or a network file system may report a lost write only here.
  if (::close(fd) != 0) {
    result.outcome = SettingsWriteOutcome::IoError;
    result.errorText = IoErrorText(file, errno);
  }
  return result;
}

}  // namespace shell
