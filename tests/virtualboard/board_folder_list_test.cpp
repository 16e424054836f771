// TORVIK_VIRTUAL_BOARDS: one board per folder of the list, each keeping the
// serial number it got first in its folder's serial.txt, alone or in any
// list; new folders numbered in list order around the numbers the others
// keep; refused folders, folders listed twice and serial files that are not
// the board's own left off with a line, the others still there.
#include "virtualboard/board_folder_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/system_error.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/board_serial.h"

namespace fs = std::filesystem;

namespace {

using vboard::ListedBoard;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FolderList : public ::testing::Test {
 protected:
  // A folder below the test's own, not made yet: the list makes it.
  fs::path folder(const std::string& name) const { return root_.path() / name; }

  std::vector<ListedBoard> listed(const std::vector<fs::path>& folders) {
    std::string list;
    for (const fs::path& f : folders) list += (list.empty() ? "" : ":") + f.string();
    return listedText(list);
  }
  std::vector<ListedBoard> listedText(const std::string& list) {
    said.clear();
    return vboard::BoardsOfFolderList(list,
                                      [this](const std::string& line) { said.push_back(line); });
  }
  static std::vector<std::string> Serials(const std::vector<ListedBoard>& boards) {
    std::vector<std::string> serials;
    for (const ListedBoard& b : boards) serials.push_back(b.serial);
    return serials;
  }

  std::vector<std::string> said;

 private:
  test_support::TempFolder root_{"keldra-board-list"};
};

TEST_F(FolderList, NewFoldersAreNumberedInListOrderAndKeepTheirNumbersAloneOrInAnyList) {
  const fs::path a = folder("a"), b = folder("b"), c = folder("c"), d = folder("d");
  std::vector<ListedBoard> boards = listed({a, b, c});
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001", "VB000002", "VB000003"}));
  EXPECT_EQ(boards[1].folder, b);
  EXPECT_TRUE(said.empty()) << said.front();
  EXPECT_EQ(ReadText(b / "serial.txt"), "VB000002\n");
  EXPECT_EQ(fs::status(b).permissions() & fs::perms::all, fs::perms::owner_all);

  // Alone, and in another order with a new folder between them: each keeps
  // its number, and the new one takes the first that none of them keeps.
  EXPECT_EQ(Serials(listed({c})), (std::vector<std::string>{"VB000003"}));
  boards = listed({c, d, a});
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000003", "VB000002", "VB000001"}));
  EXPECT_TRUE(said.empty());
  // b is not listed here; d took its number, and now the two clash.
  boards = listed({a, b, d});
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001", "VB000002"}));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "der Board-Ordner " + d.string() +
                         " trägt dieselbe Seriennummer VB000002 wie " + b.string() + "; ohne " +
                         (d / "serial.txt").string() +
                         " bekommt er eine neue; dieses Board fehlt am Bus");
  EXPECT_EQ(ReadText(d / "serial.txt"), "VB000002\n") << "a kept number is never changed";
}

TEST_F(FolderList, AFolderListedTwiceIsOneBoardAndEmptyEntriesNameNothing) {
  const fs::path a = folder("a"), b = folder("b");
  fs::create_directory(a);
  ::chmod(a.c_str(), 0700);
  const fs::path link = folder("link-to-a");
  fs::create_directory_symlink(a, link);
  const std::vector<ListedBoard> boards = listedText(":" + a.string() + "::" + b.string() + ":" +
                                                     a.string() + "/:" + link.string() + ":");
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001", "VB000002"}));
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], a.string() + "/ steht schon weiter vorn in TORVIK_VIRTUAL_BOARDS (als " +
                         a.string() + "); es ist dasselbe Board und zählt einmal");
  EXPECT_NE(said[1].find(link.string() + " steht schon weiter vorn"), std::string::npos);
}

TEST_F(FolderList, ARefusedFolderIsLeftOffAndTheOthersStay) {
  const fs::path open = folder("open");
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  const fs::path good = folder("good");
  const std::vector<ListedBoard> boards =
      listedText("relative/board:" + open.string() + ":/:" + good.string());
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001"}));
  EXPECT_EQ(boards[0].folder, good);
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0],
            "der Board-Ordner relative/board ist kein absoluter Pfad; TORVIK_VIRTUAL_BOARDS muss "
            "mit / beginnen; dieses Board fehlt am Bus");
  EXPECT_EQ(said[1], "der Board-Ordner " + open.string() +
                         " ist für andere beschreibbar (Modus 0777); chmod go-w " + open.string() +
                         " macht ihn wieder privat; dieses Board fehlt am Bus");
  EXPECT_EQ(said[2],
            "/ ist als Board-Ordner nicht erlaubt; TORVIK_VIRTUAL_BOARDS muss einen eigenen Ordner "
            "nennen; dieses Board fehlt am Bus");
  EXPECT_FALSE(fs::exists("relative")) << "nothing is made below the working folder";
  EXPECT_FALSE(fs::exists(open / "serial.txt"));
}

struct PlantedCase {
  const char* caption;
  std::function<void(const fs::path& file, const fs::path& elsewhere)> plant;
  const char* what;  // what the line says stands there
};

// A serial file that is not one the emulation wrote is never taken as a
// number, never followed, never replaced: the board is left off until the
// user removes it, and the other boards keep their numbers.
TEST_F(FolderList, ASerialFileThatIsNotTheBoardsOwnIsRefusedAndLeftAsItIs) {
  const std::vector<PlantedCase> cases = {
      {"a symlink to a valid serial file",
       [](const fs::path& file, const fs::path& elsewhere) {
         std::ofstream(elsewhere) << "VB000009\n";
         fs::create_symlink(elsewhere, file);
       },
       "ist ein symbolischer Link; das Board folgt keinem Link"},
      {"a FIFO", [](const fs::path& file, const fs::path&) { ::mkfifo(file.c_str(), 0600); },
       "ist eine FIFO, keine Datei"},
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); },
       "ist ein Ordner, keine Datei"},
      {"longer than a serial number",
       [](const fs::path& file, const fs::path&) { std::ofstream(file) << "VB000001\nVB000002\n"; },
       "ist länger als eine Seriennummer"},
      {"another text",
       [](const fs::path& file, const fs::path&) { std::ofstream(file) << "\x1B[2J\n"; },
       "enthält keine Seriennummer der Form VB000001"},
      {"five digits",
       [](const fs::path& file, const fs::path&) { std::ofstream(file) << "VB00001"; },
       "enthält keine Seriennummer der Form VB000001"},
      {"number zero",
       [](const fs::path& file, const fs::path&) { std::ofstream(file) << "VB000000\n"; },
       "enthält keine Seriennummer der Form VB000001"},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const PlantedCase& c = cases[k];
    SCOPED_TRACE(c.caption);
    const fs::path planted = folder("planted" + std::to_string(k));
    const fs::path other = folder("other" + std::to_string(k));
    fs::create_directory(planted);
    ::chmod(planted.c_str(), 0700);
    const fs::path file = planted / "serial.txt";
    c.plant(file, folder("elsewhere" + std::to_string(k)));
    const auto before = fs::symlink_status(file).type();
    const std::vector<ListedBoard> boards = listed({planted, other});
    EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001"}));
    EXPECT_EQ(boards.at(0).folder, other);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], file.string() + " " + c.what +
                           "; bitte entfernen, dann bekommt das Board eine neue; dieses Board "
                           "fehlt am Bus");
    EXPECT_EQ(fs::symlink_status(file).type(), before) << "the planted file is left as it is";
  }
}

// Two programs numbering one new folder at once: the second finds the first
// one's number at the name and takes it, rather than replacing it.
TEST_F(FolderList, TheFirstNumberKeptInAFolderIsTheOneEveryProgramGets) {
  const fs::path a = folder("a");
  fs::create_directory(a);
  ::chmod(a.c_str(), 0700);
  std::ofstream(a / "serial.txt") << "VB000005\n";
  vboard::KeptSerial kept;
  std::string error;
  ASSERT_TRUE(vboard::KeepBoardSerial(a, "VB000001", &kept, &error)) << error;
  EXPECT_EQ(kept.outcome, vboard::KeptSerial::Outcome::kKept);
  EXPECT_EQ(kept.serial, "VB000005");
  EXPECT_EQ(ReadText(a / "serial.txt"), "VB000005\n");
  for (const auto& entry : fs::directory_iterator(a)) {
    EXPECT_EQ(entry.path().filename(), "serial.txt") << "no temp file is left behind";
  }
}

// A full disk (RLIMIT_FSIZE for this process alone): the board is on the
// bus with its number for this run, and nothing half-written is left.
TEST_F(FolderList, AFolderThatCannotKeepItsNumberIsOnTheBusForThisRunOnly) {
  const fs::path a = folder("a");
  fs::create_directory(a);
  ::chmod(a.c_str(), 0700);
  std::vector<ListedBoard> boards;
  {
    const test_support::FileSizeLimit fullDisk(0);
    boards = listed({a});
  }
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001"}));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], (a / "serial.txt").string() +
                         " lässt sich nicht schreiben: " + base::SystemErrorText(EFBIG) +
                         "; das Board ist nur für dieses Mal VB000001");
  EXPECT_TRUE(fs::is_empty(a));
}

// The stand-in's own choice: the list when it is set, else the one board of
// TORVIK_VIRTUAL_BOARD as it always was (VB000001, nothing written), which
// shows the number its folder keeps.
TEST_F(FolderList, TheListCountsWhenSetElseTheOneBoardAsBefore) {
  const fs::path single = folder("single");
  const fs::path listedFolder = folder("listed");
  ::setenv("TORVIK_VIRTUAL_BOARD", single.c_str(), 1);
  ::unsetenv("TORVIK_VIRTUAL_BOARDS");
  const auto say = [this](const std::string& line) { said.push_back(line); };
  said.clear();
  std::vector<ListedBoard> boards = vboard::VirtualBoardsFromEnvironment(say);
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001"}));
  EXPECT_EQ(boards[0].folder, single);
  EXPECT_FALSE(fs::exists(single / "serial.txt"));

  ::setenv("TORVIK_VIRTUAL_BOARDS", "", 1);  // empty is as unset
  EXPECT_EQ(Serials(vboard::VirtualBoardsFromEnvironment(say)),
            (std::vector<std::string>{"VB000001"}));
  EXPECT_TRUE(said.empty());

  ::setenv("TORVIK_VIRTUAL_BOARDS", (listedFolder.string() + ":" + single.string()).c_str(), 1);
  boards = vboard::VirtualBoardsFromEnvironment(say);
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001", "VB000002"}));
  EXPECT_TRUE(said.empty()) << "the single board's folder is in the list";

  // Alone again, the folder shows the number the list gave it.
  ::unsetenv("TORVIK_VIRTUAL_BOARDS");
  EXPECT_EQ(Serials(vboard::VirtualBoardsFromEnvironment(say)),
            (std::vector<std::string>{"VB000002"}));

  // A list that leaves the single board's folder out says so.
  ::setenv("TORVIK_VIRTUAL_BOARDS", listedFolder.c_str(), 1);
  boards = vboard::VirtualBoardsFromEnvironment(say);
  EXPECT_EQ(Serials(boards), (std::vector<std::string>{"VB000001"}));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "TORVIK_VIRTUAL_BOARD=" + single.string() +
                         " gilt hier nicht: TORVIK_VIRTUAL_BOARDS nennt die Boards am Bus");
  ::unsetenv("TORVIK_VIRTUAL_BOARDS");
  ::unsetenv("TORVIK_VIRTUAL_BOARD");
}

}  // namespace
