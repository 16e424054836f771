// Replacing a file whole or not at all: what the name holds after a
// replacement that worked and after one that failed, the mode the new file
// gets, and the temp files a killed program leaves.
#include "base/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::FileBytes;

void Put(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Everything in the folder but `keep`: a replacement leaves nothing behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != keep && name.rfind("target-of-", 0) != 0) names.push_back(name);
  }
  return names;
}

base::Replaced Replace(const fs::path& path, const std::string& bytes) {
  return base::ReplaceFile(path, bytes.data(), bytes.size());
}

TEST(ReplaceFile, TheNameHoldsTheNewFileWithTheModeItHadOrAFreshOne) {
  const mode_t fresh = S_IFREG | (0666 & ~Umask());
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    mode_t mode;  // after the replacement
  };
  const std::vector<Case> cases = {
      {"nothing there", [](const fs::path&) {}, fresh},
      {"a private file", [](const fs::path& p) { Put(p, "old", 0600); }, S_IFREG | 0600},
      {"a group-readable file", [](const fs::path& p) { Put(p, "old", 0640); }, S_IFREG | 0640},
      {"an executable", [](const fs::path& p) { Put(p, "old", 0755); }, S_IFREG | 0755},
      {"a symlink to a file",
       [](const fs::path& p) { MakeOddFile(p, test_support::OddFile::kSymlinkToFile); }, fresh},
      {"a FIFO", [](const fs::path& p) { MakeOddFile(p, test_support::OddFile::kFifo); }, fresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder;
    const fs::path path = folder.path() / "TORVIK.ini";
    c.make(path);
    const base::Replaced replaced = Replace(path, "COM3\r\n");
    ASSERT_TRUE(replaced.ok()) << replaced.error;
    EXPECT_EQ(FileBytes(path), "COM3\r\n");
    EXPECT_EQ(ModeOf(path), c.mode);
    // What a link pointed to is left alone.
    if (fs::exists(test_support::LinkTarget(path))) {
      EXPECT_EQ(FileBytes(test_support::LinkTarget(path)), test_support::kLinkTargetBytes);
    }
    EXPECT_EQ(Leftovers(folder.path(), "TORVIK.ini"), std::vector<std::string>{});
  }
}

TEST(ReplaceFile, RootKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  test_support::TempFolder folder;
  const fs::path path = folder.path() / "flash.bin";
  Put(path, "old", 0640);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(Replace(path, "new").ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, AFailedReplacementLeavesWhatTheNameHeldAndNoTempFile) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> make;  // in the folder; the name to replace
    bool diskFull;  // writes fail with EFBIG past 4 bytes, as on a full disk
    base::Replaced::Step step;
    int error;
  };
  const std::vector<Case> cases = {
      {"the write fails",
       [](const fs::path& f) {
         Put(f / "flash.bin", "the old image", 0600);
         return f / "flash.bin";
       },
       true, base::Replaced::Step::kWrite, EFBIG},
      {"a folder stands at the name",
       [](const fs::path& f) {
         fs::create_directory(f / "flash.bin");
         Put(f / "flash.bin" / "inside", "the user's", 0600);
         return f / "flash.bin";
       },
       false, base::Replaced::Step::kRename, EISDIR},
      {"the folder is not there", [](const fs::path& f) { return f / "gone" / "flash.bin"; }, false,
       base::Replaced::Step::kCreate, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder;
    const fs::path path = c.make(folder.path());
    base::Replaced replaced;
    {
      std::optional<test_support::FileSizeLimit> full;
      if (c.diskFull) full.emplace(4);
      replaced = Replace(path, std::string(4096, 'x'));
    }
    EXPECT_EQ(replaced.failedAt, c.step);
    EXPECT_EQ(replaced.error, c.error);
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(FileBytes(path), "the old image");
    } else if (fs::is_directory(path)) {
      EXPECT_EQ(FileBytes(path / "inside"), "the user's");
    }
    EXPECT_EQ(Leftovers(folder.path(), "flash.bin"), std::vector<std::string>{});
  }
}

TEST(FileReplacement, ATempFileNeverRenamedIsRemovedAndTheNameKeepsItsFile) {
  test_support::TempFolder folder;
  const fs::path path = folder.path() / "saved.hex";
  Put(path, "old", 0644);
  std::string temporary;
  {
    base::FileReplacement replacement;
    ASSERT_EQ(replacement.create(path), 0);
    temporary = replacement.temporaryPath();
    EXPECT_EQ(fs::path(temporary).parent_path(), folder.path());
    EXPECT_EQ(fs::path(temporary).filename().string().rfind(".saved.hex.", 0), 0u) << temporary;
    EXPECT_TRUE(fs::exists(temporary));
    ASSERT_EQ(replacement.write("new", 3), 0);
  }
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(FileBytes(path), "old");
}

// A file written once: the temp file takes the name only while nothing
// stands there; whatever does (a file, a dangling link) is left alone.
TEST(FileReplacement, RenameIfAbsentTakesOnlyAFreeName) {
  test_support::TempFolder folder;
  const fs::path fresh = folder.path() / "serial.txt";
  const fs::path held = folder.path() / "held.txt";
  const fs::path link = folder.path() / "link.txt";
  Put(held, "first", 0644);
  fs::create_symlink(folder.path() / "nowhere", link);
  for (const fs::path& path : {fresh, held, link}) {
    SCOPED_TRACE(path.filename().string());
    base::FileReplacement replacement;
    ASSERT_EQ(replacement.create(path), 0);
    ASSERT_EQ(replacement.write("second", 6), 0);
    const int renamed = replacement.renameIfAbsent();
    replacement.discard();
    EXPECT_EQ(renamed, path == fresh ? 0 : EEXIST);
  }
  EXPECT_EQ(FileBytes(fresh), "second");
  EXPECT_EQ(FileBytes(held), "first");
  EXPECT_TRUE(fs::is_symlink(link));
  for (const std::string& name : Leftovers(folder.path(), "")) {
    EXPECT_NE(name[0], '.') << "a temp file stayed: " << name;
  }
}

TEST(TemporaryPrefix, ALongNameIsShortenedAtACharacterStartToFitTheFolder) {
  EXPECT_EQ(base::TemporaryPrefix("TORVIK.ini", 255), ".TORVIK.ini.");
  // The dots and the six letters take 8 of the 28 bytes.
  EXPECT_EQ(base::TemporaryPrefix(std::string(30, 'a'), 28), "." + std::string(20, 'a') + ".");
  // 19 bytes would fit, but the 19th is the middle of an "ä".
  std::string umlauts;
  for (int i = 0; i < 20; ++i) umlauts += "ä";
  EXPECT_EQ(base::TemporaryPrefix(umlauts, 27), "." + umlauts.substr(0, 18) + ".");

  // The prefix is the one the replacement really uses: a name as long as
  // the folder takes is replaced all the same.
  test_support::TempFolder folder;
  const fs::path path = folder.path() / std::string(255, 'n');
  ASSERT_TRUE(Replace(path, "x").ok());
  EXPECT_EQ(FileBytes(path), "x");
}

TEST(RemoveInterruptedReplacements, OnlyWhatAKilledReplacementLeftGoes) {
  test_support::TempFolder folder;
  const fs::path f = folder.path();
  Put(f / "flash.bin", "image", 0600);
  Put(f / ".flash.bin.a1B2c3", "left by a kill", 0600);
  fs::create_symlink(f / "flash.bin", f / ".flash.bin.linkxx");
  fs::create_directory(f / ".flash.bin.folder");  // the user's
  Put(f / ".flash.bin.toolong", "not ours", 0600);
  Put(f / ".eeprom.bin.a1B2c3", "another file's", 0600);
  base::RemoveInterruptedReplacements(f, "flash.bin");
  EXPECT_TRUE(fs::exists(f / "flash.bin"));
  EXPECT_FALSE(fs::exists(f / ".flash.bin.a1B2c3"));
  EXPECT_FALSE(fs::is_symlink(f / ".flash.bin.linkxx"));
  EXPECT_TRUE(fs::is_directory(f / ".flash.bin.folder"));
  EXPECT_TRUE(fs::exists(f / ".flash.bin.toolong"));
  EXPECT_TRUE(fs::exists(f / ".eeprom.bin.a1B2c3"));
}

}  // namespace
