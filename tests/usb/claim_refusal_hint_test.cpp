// The line after a refused claim on the libusb stand-in, as the board tool
// says it through libftdi1: where the board folder keeps the claim from
// board.lock (a FIFO, folder or symlink planted there, a folder others may
// write to), the hint names that cause, never another program; where
// another program does hold the board, it says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeldElsewhere[] = "Hinweis: ein anderes Programm hält den FT232R";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ClaimRefusalHint : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TORVIK_USB_TIMING", "TORVIK_USB_PACE", "TORVIK_FTDI_DEVICE"}) {
      ::unsetenv(name);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", KELDRA_USB_STANDIN_DIR, 1);
    ::setenv("TORVIK_FTDI", "libftdi", 1);
  }

  test_support::ToolRun info(const fs::path& folder) {
    ::setenv("TORVIK_VIRTUAL_BOARD", folder.c_str(), 1);
    return test_support::RunTool(TORVIK_EXE, {"info"});
  }

  test_support::TempFolder runtime_;
};

TEST_F(ClaimRefusalHint, NamesTheBoardFoldersCauseInsteadOfAnotherProgram) {
  struct Row {
    const char* name;
    std::function<void(const fs::path& folder)> plant;
    const char* cause;  // what the hint says after the folder's path
  };
  const Row rows[] = {
      {"a FIFO at board.lock",
       [](const fs::path& f) {
         test_support::MakeOddFile(f / "board.lock", test_support::OddFile::kFifo);
       },
       "/board.lock ist eine FIFO; bitte entfernen"},
      {"a folder at board.lock",
       [](const fs::path& f) {
         test_support::MakeOddFile(f / "board.lock", test_support::OddFile::kFolder);
       },
       "/board.lock ist ein Ordner; bitte entfernen"},
      {"a symlink at board.lock",
       [](const fs::path& f) {
         test_support::MakeOddFile(f / "board.lock", test_support::OddFile::kSymlinkToFile);
       },
       "/board.lock ist ein symbolischer Link; bitte entfernen"},
      {"a folder the group may write to", [](const fs::path& f) { ::chmod(f.c_str(), 0770); },
       " ist für andere beschreibbar (Modus 0770); chmod go-w "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::TempFolder folder;
    row.plant(folder.path());
    const test_support::ToolRun run = info(folder.path());
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "Hinweis: der libusb-Ersatz gibt den FT232R nicht frei: "))
        << run.err;
    EXPECT_TRUE(Contains(run.err, folder.path().string() + row.cause)) << run.err;
    EXPECT_FALSE(Contains(run.err, kHeldElsewhere)) << run.err;
  }
}

// The hint stays true where the cause is another program: one holds
// board.lock (here this test, as a virtual-board process or another program
// on the stand-in would).
TEST_F(ClaimRefusalHint, SaysAnotherProgramWhereOneHoldsTheBoard) {
  test_support::TempFolder folder;
  const int lock =
      ::open((folder.path() / "board.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const test_support::ToolRun run = info(folder.path());
  ::close(lock);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, kHeldElsewhere)) << run.err;
  EXPECT_FALSE(Contains(run.err, "libusb-Ersatz gibt")) << run.err;
  // Once the holder has gone, the claim goes through.
  EXPECT_EQ(info(folder.path()).status, 0);
}

}  // namespace
