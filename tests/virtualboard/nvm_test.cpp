// The board's flash, EEPROM, fuses and lock bits on disk: they survive a new
// board on the same folder, start as factory contents, and a damaged file
// never crashes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/virtualboard/board_host.h"
#include "virtualboard/nvm_store.h"

namespace vboard::test {
namespace {

// Binary mode keeps every byte, so sizes and line ends compare exactly. A file that cannot be
// opened reads as an empty string, so a missing file shows up as a failed size or content check in
// the caller.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Nvm, AbsentFilesAreCreatedWithFactoryContentsInAPrivateFolder) {
  TempFolder root;
  // None of these three levels exists yet; the board's constructor has to make them all.
  const auto folder = root.path() / "state" / "torvik" / "virtual-board";
  VirtualBoard board(folder);
  EXPECT_EQ(board.fuseLow(), 0xE1);
  EXPECT_EQ(board.fuseHigh(), 0x99);
  for (std::uint8_t b : board.flash()) ASSERT_EQ(b, 0xFF);

  EXPECT_EQ(board.lockBits(), 0xFF);

  EXPECT_EQ(ReadFile(folder / "fuses.txt"), "low=0xE1\nhigh=0x99\nlock=0xFF\n");
  const std::string flash = ReadFile(folder / "flash.bin");
  // The size is asserted first because an empty string would also pass the search below for a byte
  // other than 0xFF.
  ASSERT_EQ(flash.size(), 32768u);
  EXPECT_EQ(flash.find_first_not_of('\xFF'), std::string::npos);
  const std::string eeprom = ReadFile(folder / "eeprom.bin");
  ASSERT_EQ(eeprom.size(), 1024u);
  EXPECT_EQ(eeprom.find_first_not_of('\xFF'), std::string::npos);
  // Both the topmost new directory and the innermost are checked, so a parent made with wider
  // permissions fails too. The mask drops the file type bits and leaves the permissions: owner
  // only.
  for (const auto& made : {root.path() / "state", folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
}

// A device killed between writing a temp file and renaming it leaves the
// temp file; the next board on the folder removes it, and nothing else.
TEST(Nvm, TempFilesOfAKilledSaveAreRemovedAtTheNextStart) {
  TempFolder folder;
  // Both names follow the pattern that gets removed: a dot, the store's file name, a dot and six
  // characters.
  const char* leftovers[] = {".flash.bin.Ab3xYz", ".fuses.txt.000000"};
  // Each of these misses that pattern in one way: a five-character suffix, no leading dot, a
  // seven-character suffix. They must survive with their contents intact.
  const char* others[] = {".flash.bin.short", "flash.bin.abcdef", ".fuses.txt.toolong"};
  for (const char* name : leftovers) std::ofstream(folder.path() / name) << "half";
  for (const char* name : others) std::ofstream(folder.path() / name) << "mine";
  VirtualBoard board(folder.path());
  for (const char* name : leftovers) EXPECT_FALSE(std::filesystem::exists(folder.path() / name));
  for (const char* name : others) EXPECT_EQ(ReadFile(folder.path() / name), "mine") << name;
}

TEST(Nvm, FlashEepromFusesAndLockSurviveANewBoardOnTheSameFolder) {
  TempFolder folder;
  std::array<std::uint8_t, 128> page{};
  // The bytes run down from 255 to 128 without a repeat, so a shifted or swapped byte shows at its
  // index.
  for (int i = 0; i < 128; ++i) page[i] = static_cast<std::uint8_t>(255 - i);
  {
    // The inner scope destroys this board before the next one opens the folder, so the values
    // checked below can only have come from the files.
    VirtualBoard board(folder.path());
    BoardHost host(board);
    ASSERT_TRUE(host.enterProgramming());
    host.instruction(0xAC, 0x80, 0x00, 0x00);
    // Each wait lets the busy time of the write before it pass; an instruction sent during it
    // would be ignored and recorded as a violation.
    host.clock.advanceMs(10);
    host.writePage(255, page);  // the last page: byte 0x7F80
    host.clock.advanceMs(20);
    host.instruction(0xAC, 0xA8, 0xDA, 0xDA);
    host.clock.advanceMs(30);
    host.instruction(0xAC, 0xA0, 0xBF, 0xBF);
    host.clock.advanceMs(10);
    host.instruction(0xC0, 0x03, 0xFF, 0x42);  // the last EEPROM byte
    host.clock.advanceMs(10);
    host.instruction(0xAC, 0xE0, 0x00, 0xFE);  // LB1: mode 2, after the fuses
    host.clock.advanceMs(10);
    ASSERT_TRUE(board.violations().empty()) << board.violations().front();
  }
  VirtualBoard again(folder.path());
  EXPECT_EQ(again.fuseLow(), 0xBF);
  EXPECT_EQ(again.fuseHigh(), 0xDA);
  EXPECT_EQ(again.lockBits(), 0xFE);
  EXPECT_EQ(again.eeprom()[1023], 0x42);
  // The neighbours of the written EEPROM byte and flash page must still hold the erased value.
  EXPECT_EQ(again.eeprom()[1022], 0xFF);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(again.flash()[0x7F80 + i], page[i]) << i;
  EXPECT_EQ(again.flash()[0x7F7F], 0xFF);
  EXPECT_EQ(ReadFile(folder.path() / "fuses.txt"), "low=0xBF\nhigh=0xDA\nlock=0xFE\n");
  // Only the three files: every temporary was renamed into place.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
    (void)e;
  }
  EXPECT_EQ(entries, 3);
}

// Flash and fuses are judged apart: damage to one leaves the other loaded. The fuse file counts as
// a whole, so a good low fuse beside a missing high one still gives 0xE1 and 0x99. A missing lock
// line is no damage and reads as 0xFF.
TEST(Nvm, DamagedFilesReadAsFactoryContentsAndSaySo) {
  struct Case {
    const char* name;
    std::string flash;
    std::string fuses;
    bool flashGood;
    bool fusesGood;
    std::uint8_t lock = 0xFF;
  };
  // Zeros differ from the erased 0xFF, so the first flash byte alone tells whether the file was
  // taken. In the same way 0xA4 and 0xDF differ from the factory fuses.
  const std::string goodFlash(32768, '\x00');
  for (const Case& c :
       {Case{"short flash", std::string(100, '\x00'), "low=0xA4\nhigh=0xDF\n", false, true},
        Case{"long flash", std::string(32769, '\x00'), "low=0xA4\nhigh=0xDF\n", false, true},
        Case{"empty fuses", goodFlash, "", true, false},
        Case{"fuse out of range", goodFlash, "low=0x1A4\nhigh=0xDF\n", true, false},
        Case{"fuse not a number", goodFlash, "low=0xA4\nhigh=zz\n", true, false},
        Case{"no high fuse", goodFlash, "low=0xA4\n", true, false},
        Case{"binary junk", goodFlash, std::string("\x01\xFF=\n", 4), true, false},
        Case{"CRLF and decimal", goodFlash, "low=164\r\nhigh=0xdf\r\n", true, true},
        Case{"lock bits", goodFlash, "low=0xA4\nhigh=0xDF\nlock=0xFC\n", true, true, 0xFC},
        Case{"lock out of range", goodFlash, "low=0xA4\nhigh=0xDF\nlock=0x100\n", true, false}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // board reads it.
    std::ofstream(folder.path() / "flash.bin", std::ios::binary) << c.flash;
    std::ofstream(folder.path() / "fuses.txt", std::ios::binary) << c.fuses;
    testing::internal::CaptureStderr();
    VirtualBoard board(folder.path());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(board.flash()[0], c.flashGood ? 0x00 : 0xFF);
    EXPECT_EQ(board.fuseLow(), c.fusesGood ? 0xA4 : 0xE1);
    EXPECT_EQ(board.fuseHigh(), c.fusesGood ? 0xDF : 0x99);
    EXPECT_EQ(board.lockBits(), c.lock);
    // The warning must name the damaged file, and a good file must not be mentioned.
    EXPECT_EQ(said.find("flash.bin") != std::string::npos, !c.flashGood) << said;
    EXPECT_EQ(said.find("fuses.txt") != std::string::npos, !c.fusesGood) << said;
  }
}

TEST(Nvm, AFolderThatCannotBeMadeLeavesAWorkingBoard) {
  TempFolder root;
  // A regular file stands where a parent directory is needed, so creating the folder fails
  // whatever the user's permissions.
  std::ofstream(root.path() / "file") << "x";
  testing::internal::CaptureStderr();
  VirtualBoard board(root.path() / "file" / "board");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("lässt sich nicht anlegen"), std::string::npos) << said;
  BoardHost host(board);
  ASSERT_TRUE(host.enterProgramming());
  // This output is captured only to keep it out of the test log; nothing is asserted about it.
  testing::internal::CaptureStderr();
  host.instruction(0xAC, 0xA0, 0xA4, 0xA4);
  testing::internal::GetCapturedStderr();
  // The fuse write still takes effect in memory, though there is no folder to save it in.
  EXPECT_EQ(board.fuseLow(), 0xA4);
}

// The board's own variable wins and is used as it stands. Next comes the XDG state directory, but
// only if it is absolute: "relative" falls through to the home directory. An empty board variable
// counts as unset.
TEST(Nvm, DefaultFolderComesFromTheEnvironment) {
  struct Case {
    const char* board;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  for (const Case& c :
       {Case{"/x/board", "/x/state", "/x/home", "/x/board"},
        Case{nullptr, "/x/state", "/x/home", "/x/state/torvik/virtual-board"},
        Case{"", "/x/state", "/x/home", "/x/state/torvik/virtual-board"},
        Case{nullptr, "relative", "/x/home", "/x/home/.local/state/torvik/virtual-board"},
        Case{nullptr, nullptr, "/x/home", "/x/home/.local/state/torvik/virtual-board"}}) {
    const auto set = [](const char* name, const char* value) {
      // A null pointer stands for an absent variable, which differs from one set to an empty
      // string; the table needs both.
      if (value != nullptr) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("TORVIK_VIRTUAL_BOARD", c.board);
    set("XDG_STATE_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(DefaultNvmFolder(), std::filesystem::path(c.expected));
  }
}

TEST(Nvm, FuseTextRoundTrips) {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  std::uint8_t lock = 0;
  ASSERT_TRUE(NvmStore::ParseFuseText(NvmStore::FuseText(0x00, 0xFF, 0xFC), &low, &high, &lock));
  EXPECT_EQ(low, 0x00);
  EXPECT_EQ(high, 0xFF);
  EXPECT_EQ(lock, 0xFC);
  // A lock line may be missing, so it is the negative number that must cause the refusal.
  EXPECT_FALSE(NvmStore::ParseFuseText("low=-1\nhigh=0x99\n", &low, &high, &lock));
}

}  // namespace
}  // namespace vboard::test
