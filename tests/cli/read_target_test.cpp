// What `torvik read` does with the name it is given: a name that is no
// file name, or a thing at it that renaming over would take away, is
// refused before a page is read; a regular file is replaced whole and keeps
// its mode (and, for root, its owner); a symlink is replaced, its target
// left alone. Judged by the exit status, the message, what stands at the
// name afterwards and what else is left in the folder.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/cli/board_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/odd_files.h"

namespace {

using namespace cli_test;

constexpr char kReadOk[] = "Lesen: ok";

std::string KindAt(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "FIFO";
  if (S_ISLNK(info.st_mode)) return "symlink";
  if (S_ISCHR(info.st_mode)) return "device";
  return "other";
}

class ReadTarget : public BoardCommands {
 protected:
  // Nothing but the names a row made: no temporary file left behind.
  void expectNoLeftovers(const std::string& row) {
    for (const auto& entry : fs::directory_iterator(files_.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.')
          << row << ": left behind: " << entry.path();
    }
  }
};

TEST_F(ReadTarget, EachKindOfNameIsRefusedBeforeTheReadOrReplacedWhole) {
  ASSERT_EQ(torvik({"flash", firmware_}).status, 0);
  // The longest name a folder takes: the temporary name beside it must
  // still fit.
  const std::string longName = std::string(NAME_MAX - 4, 'n') + ".hex";

  using test_support::MakeOddFile;
  using test_support::OddFile;
  struct Row {
    const char* name;
    std::string target;          // as given on the command line
    std::function<void()> make;  // what stands there before, if anything
    std::string message;         // the error line, "" for a read that is written
    std::string kindAfter;       // what stands at the name afterwards
  };
  const fs::path fifo = file("fifo.hex");
  const fs::path folder = file("folder.hex");
  const fs::path link = file("link.hex");
  const fs::path x = file("x");
  const std::string missing = file("missing/saved.hex").string();
  const std::vector<Row> rows = {
      {"FIFO", fifo.string(), [&] { MakeOddFile(fifo, OddFile::kFifo); },
       "Fehler: " + fifo.string() + " ist eine FIFO, keine HEX-Datei", "FIFO"},
      {"folder", folder.string(), [&] { MakeOddFile(folder, OddFile::kFolder); },
       "Fehler: " + folder.string() + " ist ein Ordner, keine HEX-Datei", "folder"},
      {"folder with a slash", folder.string() + "/", nullptr,
       "Fehler: " + folder.string() + "/ ist ein Ordner, keine HEX-Datei", "folder"},
      {"empty name", "", nullptr, "Fehler: \"\": kein Dateiname", ""},
      {"a file's name with a slash", x.string() + "/", [&] { std::ofstream(x) << "x\n"; },
       "Fehler: " + x.string() + "/: kein Dateiname", "file"},
      {"missing folder", missing, nullptr, "Fehler: " + missing + ": den Ordner gibt es nicht",
       "nothing"},
      {"symlink to a file", link.string(), [&] { MakeOddFile(link, OddFile::kSymlinkToFile); }, "",
       "file"},
      {"255 characters", file(longName).string(), nullptr, "", "file"},
  };
  for (const Row& row : rows) {
    if (row.make) row.make();
    const ToolRun run = torvik({"read", row.target});
    const bool refused = !row.message.empty();
    EXPECT_EQ(run.status, refused ? 1 : 0) << row.name << ": " << run.err;
    if (refused) {
      EXPECT_TRUE(HasLine(run.err, row.message)) << row.name << ": " << run.err;
      EXPECT_TRUE(HasLine(run.err, "Lesen: Fehler")) << row.name << ": " << run.err;
      EXPECT_EQ(run.err.find("lesen:"), std::string::npos)
          << row.name << ": the board is not read for nothing: " << run.err;
    } else {
      EXPECT_TRUE(HasLine(run.err, kReadOk)) << row.name << ": " << run.err;
      EXPECT_EQ(ReadText(row.target).rfind(":10000000FFCF", 0), 0u) << row.name;
    }
    if (!row.kindAfter.empty()) {
      std::string at = row.target;
      if (at.back() == '/') at.pop_back();
      EXPECT_EQ(KindAt(at), row.kindAfter) << row.name;
    }
    expectNoLeftovers(row.name);
  }
  EXPECT_EQ(test_support::FileBytes(test_support::LinkTarget(link)), test_support::kLinkTargetBytes)
      << "a replaced symlink leaves what it pointed to alone";
}

// The new file takes the old one's mode bits, and for root its owner and
// group; a new name gets 0666 less the umask.
TEST_F(ReadTarget, AReplacedFileKeepsItsModeAndOwner) {
  const fs::path kept = file("private.hex");
  std::ofstream(kept) << ":00000001FF\n";
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
  }

  const ToolRun run = torvik({"read", kept.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_NE(ReadText(kept), ":00000001FF\n") << "the file was replaced";

  const mode_t mask = ::umask(0);
  ::umask(mask);
  const fs::path fresh = file("fresh.hex");
  ASSERT_EQ(torvik({"read", fresh.string()}).status, 0);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

// A device node at the name: made with mknod in a tmpfs of a private mount
// namespace, so that no device node ever appears in a shared folder.
TEST_F(ReadTarget, ADeviceNodeIsRefusedAndStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root (mknod, unshare -m)";
  const fs::path mountPoint = file("private");
  fs::create_directory(mountPoint);
  const std::string node = (mountPoint / "node.hex").string();
  const std::string script =
      "mount -t tmpfs tmpfs \"$1\" || exit 77\n"
      "mknod \"$1/node.hex\" c 1 3 || exit 77\n"
      "\"$2\" read \"$1/node.hex\"; status=$?\n"
      "stat -c %F \"$1/node.hex\"; ls -A \"$1\"\n"
      "exit $status\n";
  const ToolRun run =
      RunTool("/usr/bin/unshare", {"-m", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                                   mountPoint.string(), TORVIK_EXE});
  if (run.status == 77 || (run.status == 1 && run.err.find("unshare:") != std::string::npos)) {
    GTEST_SKIP() << "this machine refuses a private mount namespace: " << run.err;
  }
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Fehler: " + node + " ist ein Gerät, keine HEX-Datei")) << run.err;
  EXPECT_EQ(run.err.find("lesen:"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "character special file\nnode.hex\n") << "the node stays, alone";
}

// In a sticky folder such as /tmp another user's file cannot be renamed
// over: a user who is not root is told so before the read.
TEST_F(ReadTarget, AnotherUsersFileInAStickyFolderIsRefusedBeforeTheRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user (setpriv)";
  ASSERT_EQ(::chmod(files_.path().c_str(), 0755), 0);
  const fs::path sticky = file("sticky");
  fs::create_directory(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const fs::path theirs = sticky / "theirs.hex";
  std::ofstream(theirs) << ":00000001FF\n";
  ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);

  // The build tree may lie where nobody cannot reach it (root's home).
  const test_support::ProgramForNobody tool(TORVIK_EXE);
  if (tool.path().empty()) GTEST_SKIP() << "no copy of torvik for user nobody: " << tool.error();
  const ToolRun run = RunTool(
      "/usr/bin/setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", tool.path(), "read", theirs.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(HasLine(run.err, "Fehler: " + theirs.string() +
                                   ": gehört einem anderen Benutzer, und der Ordner erlaubt das "
                                   "Ersetzen nicht"))
      << run.err;
  EXPECT_EQ(run.err.find("lesen:"), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(theirs), ":00000001FF\n");
  for (const auto& entry : fs::directory_iterator(sticky)) {
    EXPECT_EQ(entry.path(), theirs) << "left behind: " << entry.path();
  }
}

}  // namespace
