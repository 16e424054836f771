// What a user's folder may hold where a program expects one of its files:
// each kind made at a path, for tables that run every file the programs
// read or write past every kind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace test_support {

enum class OddFile {
  kFolder,
  kFifo,
  kSymlinkToFile,  // to `LinkTarget()` beside the path, which must stay untouched
  kSymlinkToZero,  // to /dev/zero: endless bytes
  kEmpty,
  kSparse2G,  // 2 GB of holes: costs no disk, but must never be read
  kDevice,    // a character device node (/dev/null's numbers)
};

inline constexpr OddFile kOddFiles[] = {
    OddFile::kFolder, OddFile::kFifo,     OddFile::kSymlinkToFile, OddFile::kSymlinkToZero,
    OddFile::kEmpty,  OddFile::kSparse2G, OddFile::kDevice,
};

inline const char* OddFileName(OddFile kind) {
  switch (kind) {
    case OddFile::kFolder:
      return "folder";
    case OddFile::kFifo:
      return "FIFO";
    case OddFile::kSymlinkToFile:
      return "symlink to a file";
    case OddFile::kSymlinkToZero:
      return "symlink to /dev/zero";
    case OddFile::kEmpty:
      return "0 bytes";
    case OddFile::kSparse2G:
      return "2 GB sparse";
    case OddFile::kDevice:
      return "device node";
  }
  return "?";
}

// The file a kSymlinkToFile link points to, and what it holds.
inline std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  return path.parent_path() / ("target-of-" + path.filename().string());
}
inline constexpr char kLinkTargetBytes[] = "the user's own file\n";

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes `kind` at `path` (which must not exist yet).
inline void MakeOddFile(const std::filesystem::path& path, OddFile kind) {
  bool made = true;
  switch (kind) {
    case OddFile::kFolder:
      made = ::mkdir(path.c_str(), 0700) == 0;
      break;
    case OddFile::kFifo:
      made = ::mkfifo(path.c_str(), 0600) == 0;
      break;
    case OddFile::kSymlinkToFile: {
      std::ofstream(LinkTarget(path), std::ios::binary) << kLinkTargetBytes;
      made = ::symlink(LinkTarget(path).c_str(), path.c_str()) == 0;
      break;
    }
    case OddFile::kSymlinkToZero:
      made = ::symlink("/dev/zero", path.c_str()) == 0;
      break;
    case OddFile::kEmpty:
      std::ofstream(path, std::ios::binary).flush();
      break;
    case OddFile::kSparse2G: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      made = fd >= 0 && ::ftruncate(fd, off_t{2} << 30) == 0;
      if (fd >= 0) ::close(fd);
      break;
    }
    case OddFile::kDevice:
      // Needs CAP_MKNOD; without it a link to /dev/null is the nearest: the
      // name still stands for a device to everything that opens it.
      made = ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 ||
             ::symlink("/dev/null", path.c_str()) == 0;
      break;
  }
  if (!made) throw std::runtime_error("cannot make " + path.string());
}

// While it lives, every write that would grow a file fails with EFBIG, as
// writes fail on a full disk. Only the calling process is affected.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldAction_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldAction_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldAction_ = SIG_DFL;
};

}  // namespace test_support
