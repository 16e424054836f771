// The board's state files; see state_file.h.
#include "virtualboard/state_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace vboard {
namespace {

constexpr std::size_t kTempSuffixLength = 6;  // mkstemp's XXXXXX

// The board's files are its own: a link at a name could hand it any file of
// the user's (or another user's) to read as its flash.
constexpr const char* kSymlinkProblem = "ist ein symbolischer Link; das Board folgt keinem Link";

std::string WhatItIs(mode_t mode) {
  if (S_ISLNK(mode)) return kSymlinkProblem;
  if (S_ISDIR(mode)) return "ist ein Ordner, keine Datei";
  if (S_ISFIFO(mode)) return "ist eine FIFO, keine Datei";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ist ein Gerät, keine Datei";
  if (S_ISSOCK(mode)) return "ist ein Socket, keine Datei";
  return "ist keine gewöhnliche Datei";
}

StateFileRead NotAFile(mode_t mode) {
  StateFileRead result;
  result.outcome = StateFileRead::Outcome::kNotAFile;
  result.problem = WhatItIs(mode);
  return result;
}

StateFileRead Unreadable(int error) {
  StateFileRead result;
  result.outcome = StateFileRead::Outcome::kUnreadable;
  result.problem = std::string("lässt sich nicht lesen: ") + std::strerror(error);
  return result;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

StateFileRead ReadStateFile(const std::filesystem::path& path, std::size_t limit) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and
  // opening a device may act on it. A symlink is not followed.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return StateFileRead{};
    return Unreadable(errno);
  }
  if (!S_ISREG(info.st_mode)) return NotAFile(info.st_mode);

  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // ELOOP: the name became a symlink since the look.
  if (fd < 0 && errno == ELOOP) return NotAFile(S_IFLNK);
  if (fd < 0) return Unreadable(errno);
  StateFileRead result;
  // The name may have been swapped since the look; the size counts as the
  // open file has it, before a byte is read.
  if (::fstat(fd, &info) != 0) {
    result = Unreadable(errno);
  } else if (!S_ISREG(info.st_mode)) {
    result = NotAFile(info.st_mode);
  } else if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    result.outcome = StateFileRead::Outcome::kTooLarge;
    result.size = static_cast<std::uintmax_t>(info.st_size);
  } else {
    // One byte beyond the limit is asked for, so that a file grown since
    // fstat is caught without reading it all.
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    int failure = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (failure != 0) {
      result = Unreadable(failure);
    } else if (got > limit) {
      result.outcome = StateFileRead::Outcome::kTooLarge;
      result.size = got;
    } else {
      bytes.resize(got);
      result.outcome = StateFileRead::Outcome::kRead;
      result.size = got;
      result.bytes = std::move(bytes);
    }
  }
  ::close(fd);
  return result;
}

bool ReplaceStateFile(const std::filesystem::path& folder, const std::string& name,
                      const void* data, std::size_t size, std::string* error, int* systemError) {
  const std::filesystem::path target = folder / name;
  std::string temp = (folder / ("." + name + ".XXXXXX")).string();
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) {
    if (systemError != nullptr) *systemError = errno;
    *error = "in " + folder.string() + " lässt sich nicht schreiben: " + std::strerror(errno);
    return false;
  }
  // Synced before the rename, so that after a power cut the name holds
  // either the old image or the whole new one, not an empty file.
  const bool wrote = WriteAll(fd, data, size) && ::fsync(fd) == 0;
  int failure = errno;
  const bool closed = ::close(fd) == 0;
  if (wrote && !closed) failure = errno;
  // rename() replaces a symlink itself, never the file it points to.
  if (!wrote || !closed || ::rename(templ.data(), target.c_str()) != 0) {
    if (wrote && closed) failure = errno;
    if (systemError != nullptr) *systemError = failure;
    *error = target.string() + " lässt sich nicht schreiben: " + std::strerror(failure);
    ::unlink(templ.data());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

void RemoveInterruptedWrites(const std::filesystem::path& folder,
                             std::initializer_list<const char*> names) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string found = entry->d_name;
    for (const char* name : names) {
      const std::string prefix = "." + std::string(name) + ".";
      if (found.size() != prefix.size() + kTempSuffixLength ||
          found.compare(0, prefix.size(), prefix) != 0)
        continue;
      const std::filesystem::path path = folder / found;
      struct stat info {};
      // What a write leaves is a file; a folder of that name is the user's.
      if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(path.c_str());
    }
  }
  ::closedir(listing);
}

bool MakePrivateFolder(const std::filesystem::path& folder, std::string* error) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = partial.string() + " lässt sich nicht anlegen: " + std::strerror(errno);
      return false;
    }
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = folder.string() + " ist kein Ordner";
    return false;
  }
  return true;
}

}  // namespace vboard
