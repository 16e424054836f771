#include "shell/cli/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "shell/cli/hex_file_problem.h"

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

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  temporary_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    problem_ = errno == ENOENT ? path_ + ": den Ordner gibt es nicht" : FileProblem(path_, errno);
    return;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd_, 0666 & ~mask) != 0) problem_ = FileProblem(path_, errno);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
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
  if (written && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary_.c_str());
    return FileProblem(path_, error != 0 ? error : EIO);
  }
  return {};
}

}  // namespace cli
