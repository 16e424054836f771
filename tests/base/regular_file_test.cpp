// Every kind of thing a name may stand for, opened with and without
// following a symlink: only a regular file opens, nothing blocks, and what
// stands there instead is named in the one table of texts.
#include "base/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using base::FileKind;

// A socket bound at `path`, kept open for the test's life.
class BoundSocket {
 public:
  explicit BoundSocket(const fs::path& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path.string());
  }
  ~BoundSocket() { ::close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_;
};

enum class Made {
  kFile,
  kFolder,
  kFifo,
  kDevice,
  kSocket,
  kLinkToFile,
  kLinkToZero,
  kDangling,
  kMissing
};

struct Row {
  const char* what;
  Made made;
  // What a caller that follows a symlink meets, and one that does not:
  // kRegular opens, kOther here means "nothing there" (ENOENT).
  FileKind followed;
  FileKind unfollowed;
};

constexpr FileKind kNothing = FileKind::kOther;

constexpr Row kRows[] = {
    {"regular file", Made::kFile, FileKind::kRegular, FileKind::kRegular},
    {"folder", Made::kFolder, FileKind::kFolder, FileKind::kFolder},
    {"FIFO", Made::kFifo, FileKind::kFifo, FileKind::kFifo},
    {"device", Made::kDevice, FileKind::kDevice, FileKind::kDevice},
    {"socket", Made::kSocket, FileKind::kSocket, FileKind::kSocket},
    {"symlink to a file", Made::kLinkToFile, FileKind::kRegular, FileKind::kSymlink},
    {"symlink to /dev/zero", Made::kLinkToZero, FileKind::kDevice, FileKind::kSymlink},
    {"dangling symlink", Made::kDangling, kNothing, FileKind::kSymlink},
    {"nothing", Made::kMissing, kNothing, kNothing},
};

// The path that stands for `made`; the device is /dev/null itself, since
// making a node needs CAP_MKNOD.
fs::path Make(const fs::path& folder, Made made, std::optional<BoundSocket>* socket) {
  const fs::path path = folder / "name";
  switch (made) {
    case Made::kFile:
      std::ofstream(path) << "bytes";
      break;
    case Made::kFolder:
      test_support::MakeOddFile(path, test_support::OddFile::kFolder);
      break;
    case Made::kFifo:
      test_support::MakeOddFile(path, test_support::OddFile::kFifo);
      break;
    case Made::kDevice:
      return "/dev/null";
    case Made::kSocket:
      socket->emplace(path);
      break;
    case Made::kLinkToFile:
      test_support::MakeOddFile(path, test_support::OddFile::kSymlinkToFile);
      break;
    case Made::kLinkToZero:
      test_support::MakeOddFile(path, test_support::OddFile::kSymlinkToZero);
      break;
    case Made::kDangling:
      fs::create_symlink(folder / "not-there", path);
      break;
    case Made::kMissing:
      break;
  }
  return path;
}

void Expect(const base::OpenedFile& opened, FileKind kind) {
  if (kind == FileKind::kRegular) {
    ASSERT_TRUE(opened.ok()) << opened.error;
    struct stat info {};
    ASSERT_EQ(::fstat(opened.fd, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(opened.size, static_cast<std::uintmax_t>(info.st_size));
    ::close(opened.fd);
  } else if (kind == kNothing) {
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.error, ENOENT);
    EXPECT_FALSE(opened.notAFile());
  } else {
    EXPECT_EQ(opened.fd, -1);
    EXPECT_TRUE(opened.notAFile());
    EXPECT_EQ(opened.kind, kind);
  }
}

TEST(OpenRegularFile, OnlyARegularFileOpensAndNothingBlocks) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    test_support::TempFolder folder;
    std::optional<BoundSocket> socket;
    const fs::path path = Make(folder.path(), row.made, &socket);
    Expect(base::OpenRegularFile(path), row.followed);
    Expect(base::OpenRegularFile(path, {.followSymlink = false}), row.unfollowed);
  }
}

TEST(OpenRegularFile, CreatingMakesAMissingFileButNeverThroughALink) {
  test_support::TempFolder folder;
  const fs::path made = folder.path() / "board.lock";
  const base::OpenedFile opened = base::OpenRegularFile(made, {.access = O_RDWR | O_CREAT});
  ASSERT_TRUE(opened.ok()) << opened.error;
  ::close(opened.fd);
  struct stat info {};
  ASSERT_EQ(::lstat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777 & ~0600u, 0u);

  // Followed, the link would have the file made wherever it points.
  const fs::path link = folder.path() / "link";
  fs::create_symlink(folder.path() / "elsewhere", link);
  Expect(base::OpenRegularFile(link, {.followSymlink = true, .access = O_RDWR | O_CREAT}),
         FileKind::kSymlink);
  EXPECT_FALSE(fs::exists(folder.path() / "elsewhere"));
}

TEST(FileKindText, EveryKindIsSaidOneWay) {
  const struct {
    FileKind kind;
    const char* text;
  } kTexts[] = {
      {FileKind::kFolder, "ist ein Ordner"},
      {FileKind::kFifo, "ist eine FIFO"},
      {FileKind::kDevice, "ist ein Gerät"},
      {FileKind::kSocket, "ist ein Socket"},
      {FileKind::kSymlink, "ist ein symbolischer Link"},
      {FileKind::kOther, "ist keine gewöhnliche Datei"},
  };
  for (const auto& row : kTexts) EXPECT_STREQ(base::KindText(row.kind), row.text);
  EXPECT_EQ(base::KindOf(S_IFBLK), FileKind::kDevice);
  EXPECT_EQ(base::KindOf(S_IFCHR), FileKind::kDevice);
}

}  // namespace
