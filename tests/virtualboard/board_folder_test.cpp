// The board folder as a careless or hostile user leaves it: a relative path,
// "/", a folder others may write to or that belongs to someone else, a disk
// that is full, a fuse file that says a fuse twice or leaves SPIEN
// unprogrammed. The board never works around such a folder, never lets a
// change it could not store pass for stored, and never replaces a good file
// with half of a new one.
#include "virtualboard/board_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/odd_files.h"
#include "tests/virtualboard/board_host.h"
#include "virtualboard/target_memory.h"

namespace vboard::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int CountTempFiles(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind('.', 0) == 0) ++count;
  }
  return count;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Chip Erase and one page of 0x00: the flash the board must store.
void ProgramAPage(BoardHost& host) {
  ASSERT_TRUE(host.enterProgramming());
  host.instruction(0xAC, 0x80, 0x00, 0x00);
  host.clock.advanceMs(10);
  std::array<std::uint8_t, 128> zeros{};
  host.writePage(0, zeros);
  host.clock.advanceMs(10);
}

// The process works in `folder` while this lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() { fs::current_path(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path before_;
};

struct Refused {
  const char* name;
  // Makes the folder below `root`, or names one; empty when it cannot be
  // made.
  std::function<fs::path(const fs::path& root)> make;
  const char* said;
};

fs::path MadeWithMode(const fs::path& root, mode_t mode) {
  const fs::path folder = root / "board";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), mode);  // past the umask
  return folder;
}

TEST(BoardFolder, AFolderThatIsNotTheUsersAloneIsRefusedAndNeitherReadNorWritten) {
  const Refused rows[] = {
      {"relative", [](const fs::path&) { return fs::path("board"); }, "kein absoluter Pfad"},
      {"the root", [](const fs::path&) { return fs::path("/"); }, "/ ist als Board-Ordner"},
      {"the root, spelled otherwise", [](const fs::path&) { return fs::path("/tmp/.."); },
       "/ ist als Board-Ordner"},
      {"group-writable", [](const fs::path& root) { return MadeWithMode(root, 0770); },
       "ist für andere beschreibbar (Modus 0770); chmod go-w"},
      {"writable by all, sticky", [](const fs::path& root) { return MadeWithMode(root, 01777); },
       "ist für andere beschreibbar (Modus 1777)"},
      {"another user's",
       [](const fs::path& root) {
         if (::geteuid() != 0) return fs::path("/usr");  // root's, surely not ours
         const fs::path folder = MadeWithMode(root, 0700);
         return ::chown(folder.c_str(), 65534, 65534) == 0 ? folder : fs::path();
       },
       "gehört einem anderen Benutzer"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder root;
    const fs::path folder = row.make(root.path());
    ASSERT_FALSE(folder.empty());
    // A relative name must not become a folder wherever the program runs.
    const WorkingFolder inRoot(root.path());

    std::string error;
    EXPECT_FALSE(PrepareBoardFolder(folder, &error));
    EXPECT_NE(error.find(row.said), std::string::npos) << error;

    // What someone planted there is not the board's flash, and the board
    // writes nothing there: the target's change fails with the reason.
    const bool ours = folder.is_absolute() && folder.string().rfind(root.path().string(), 0) == 0;
    const std::string planted(kFlashBytes, '\x00');
    if (ours) std::ofstream(folder / "flash.bin", std::ios::binary) << planted;
    testing::internal::CaptureStderr();
    {
      VirtualBoard board(folder);
      EXPECT_EQ(board.flash()[0], 0xFF);
      BoardHost host(board);
      ProgramAPage(host);
      const auto failure = board.takeSaveFailure();
      ASSERT_TRUE(failure.has_value());
      EXPECT_NE(failure->find("Flash nicht gespeichert: "), std::string::npos) << *failure;
      EXPECT_NE(failure->find(row.said), std::string::npos) << *failure;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(root.path() / "board" / "fuses.txt"));
    if (!folder.is_absolute()) {
      EXPECT_FALSE(fs::exists(root.path() / folder));
    }
    if (ours) {
      EXPECT_EQ(ReadFile(folder / "flash.bin"), planted);
    }
  }
}

TEST(BoardFolder, TheUsersOwnFolderIsTakenAndAMissingOneIsMadePrivate) {
  TempFolder root;
  std::string error;
  EXPECT_TRUE(PrepareBoardFolder(root.path(), &error)) << error;  // mkdtemp: 0700, ours
  const fs::path made = root.path() / "state" / "board";
  EXPECT_TRUE(PrepareBoardFolder(made, &error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Readable by others is no danger to the board: only writing is.
  ASSERT_EQ(::chmod(made.c_str(), 0755), 0);
  EXPECT_TRUE(PrepareBoardFolder(made, &error)) << error;
}

// A full disk, as RLIMIT_FSIZE makes one for this process alone: each write
// that would grow a file past the limit fails (EFBIG), as on a disk with that
// much room left.
TEST(BoardFolder, AChangeAFullDiskCannotTakeFailsOnceWithTheReasonAndKeepsTheGoodFile) {
  TempFolder folder;
  VirtualBoard board(folder.path());
  BoardHost host(board);
  const std::string erased = ReadFile(folder.path() / "flash.bin");
  ASSERT_EQ(erased.size(), static_cast<std::size_t>(kFlashBytes));

  testing::internal::CaptureStderr();
  {
    // Room for the fuse file and the EEPROM, not for the flash.
    test_support::FileSizeLimit fullDisk(4096);
    ProgramAPage(host);
    std::array<std::uint8_t, 128> more{};
    host.writePage(1, more);  // a second change, while the first is not taken yet
    host.clock.advanceMs(10);
    host.instruction(0xAC, 0xA0, 0xA4, 0xA4);  // the fuse file has room
    host.clock.advanceMs(10);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string line = "Flash nicht gespeichert: flash.bin in " + folder.path().string() +
                           " lässt sich nicht schreiben (" + std::strerror(EFBIG) + ")";
  EXPECT_EQ(Occurrences(said, "nicht gespeichert"), 1u) << said;
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(board.takeSaveFailure(), line);
  EXPECT_EQ(board.takeSaveFailure(), std::nullopt);  // taken once

  // Nothing half-written replaced the erased image, and no temp file stays.
  EXPECT_EQ(ReadFile(folder.path() / "flash.bin"), erased);
  EXPECT_EQ(CountTempFiles(folder.path()), 0);
  EXPECT_EQ(ReadFile(folder.path() / "fuses.txt"), "low=0xA4\nhigh=0x99\nlock=0xFF\n");

  // With no room at all (not even for what stderr is captured in, so the
  // line is looked at as the board keeps it), each memory's change names
  // that memory.
  struct Change {
    std::array<std::uint8_t, 4> instruction;
    const char* what;
  };
  for (const Change& change : {Change{{0xC0, 0x00, 0x10, 0x42}, "EEPROM nicht gespeichert"},
                               Change{{0xAC, 0xA0, 0xE1, 0xE1}, "Fuses und Lock-Bits nicht"},
                               Change{{0xAC, 0xE0, 0x00, 0xFE}, "Fuses und Lock-Bits nicht"}}) {
    SCOPED_TRACE(change.what);
    {
      test_support::FileSizeLimit fullDisk(0);
      const auto& i = change.instruction;
      host.instruction(i[0], i[1], i[2], i[3]);
      host.clock.advanceMs(10);
    }
    const auto failure = board.takeSaveFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(change.what), std::string::npos) << *failure;
  }
  EXPECT_EQ(ReadFile(folder.path() / "fuses.txt"), "low=0xA4\nhigh=0x99\nlock=0xFF\n");
  EXPECT_EQ(CountTempFiles(folder.path()), 0);
}

TEST(FuseFile, AKeyGivenTwiceIsNotedOnceAndItsLastLineCounts) {
  TempFolder folder;
  std::ofstream(folder.path() / "fuses.txt")
      << "low=0xA4\nhigh=0xDF\nlow=0xBF\nhigh=0xDA\nlow=0xE4\nlock=0xFF\n";
  testing::internal::CaptureStderr();
  VirtualBoard board(folder.path());
  board.reloadMemory();  // the stand-in reads the folder at every claim
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(board.fuseLow(), 0xE4);
  EXPECT_EQ(board.fuseHigh(), 0xDA);
  EXPECT_EQ(Occurrences(said, "mehr als einmal"), 1u) << said;
  EXPECT_NE(said.find((folder.path() / "fuses.txt").string() +
                      " nennt low, high mehr als einmal; es gilt jeweils die letzte Zeile"),
            std::string::npos)
      << said;
}

// SPIEN unprogrammed (high fuse bit 5 set) turns the serial interface off: a
// real ATmega32 then ignores Programming Enable, and only a fuse file edited
// by hand gets there, since the interface cannot change that bit.
TEST(FuseFile, SpienUnprogrammedMakesTheChipDeafToSerialProgramming) {
  struct Case {
    std::uint8_t high;
    bool answers;
  };
  for (const Case c : {Case{0x99, true}, Case{0xDF, true}, Case{0xDA, true}, Case{0xB9, false},
                       Case{0xFF, false}}) {
    SCOPED_TRACE(testing::Message() << "high fuse 0x" << std::hex << int(c.high));
    TempFolder folder;
    std::ofstream(folder.path() / "fuses.txt")
        << "low=0xE1\nhigh=0x" << std::hex << int(c.high) << "\n";
    testing::internal::CaptureStderr();
    VirtualBoard board(folder.path());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("SPIEN") != std::string::npos, !c.answers) << said;
    BoardHost host(board);
    EXPECT_EQ(host.enterProgramming(), c.answers);
    host.instruction(0xAC, 0x80, 0x00, 0x00);  // Chip Erase, heard or not
    host.clock.advanceMs(10);
    host.instruction(0xAC, 0xA8, 0xDF, 0xDF);
    host.clock.advanceMs(10);
    EXPECT_EQ(board.fuseHigh(), c.answers ? 0xDF : c.high);
  }
}

}  // namespace
}  // namespace vboard::test
