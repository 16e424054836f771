// scripts/start-board-tool.sh and the TORVIK.ini it finds in ~/torvik-demo:
// a file that names no port, or a port no device stands behind, is set to
// the virtual board's COM1 before the tool starts, and the script says so in
// one line; whatever stands at the name (a FIFO, a folder, a dangling link)
// neither hangs nor stops it. Run in a copy of the repository's layout whose
// install and build steps are stand-ins, with the real virtual-board and
// serva-ports, and a stand-in torvik that notes what it was started with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/odd_files.h"
#include "tests/support/pty_peer.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using test_support::OddFile;

namespace {

void Put(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

// How a case leaves ~/torvik-demo/TORVIK.ini before the script runs.
enum class Before { kNothing, kText, kOdd, kDanglingLink };

struct Case {
  const char* name;
  Before before;
  std::string text;      // for kText
  OddFile odd{};         // for kOdd
  std::string expected;  // the file afterwards; "" for a folder that stayed
  std::string said;      // the script's line about it, "" for none; $ROOT is the test's folder
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const std::string kBoard = "COM1, der Port des virtuellen Boards";

class StartBoardTool : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    repo_ = root_ / "repo";
    for (const char* dir : {"scripts", "build/bin", "build/firmware", "stand-ins"})
      fs::create_directories(repo_ / dir);
    fs::copy_file(START_BOARD_TOOL_SCRIPT, repo_ / "scripts/start-board-tool.sh");
    Put(repo_ / "scripts/install-deps.sh", "#!/bin/sh\nexit 0\n", fs::perms(0755));
    Put(repo_ / "stand-ins/cmake", "#!/bin/sh\nexit 0\n", fs::perms(0755));
    fs::create_symlink(VIRTUAL_BOARD_PROGRAM, repo_ / "build/bin/virtual-board");
    fs::create_symlink(SERVA_PORTS_PROGRAM, repo_ / "build/bin/serva-ports");
    // The tool as it starts: where, on which port, with which driver.
    Put(repo_ / "build/bin/torvik",
        "#!/bin/sh\n"
        "echo \"$(pwd) $SERVA_COM1 $TORVIK_FTDI\" >\"$HOME/torvik-started\"\n",
        fs::perms(0755));
    Put(repo_ / "build/firmware/demo.hex", ":00000001FF\r\n");
    home_ = root_ / "home";
    demo_ = home_ / "torvik-demo";
    fs::create_directories(demo_);
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    // COM3 is a line that is there, COM6 a device that is not.
    fs::create_directories(root_ / "config/serva");
    Put(root_ / "config/serva/ports.conf",
        "COM3=" + com3_.slavePath() + "\nCOM6=" + (root_ / "no-such-device").string() + "\n");
  }

  // Runs the script; its exit status, what it printed on stdout and stderr.
  int run(std::string* out) {
    const std::string said = (root_ / "said").string();
    const test_support::ChildEnd end = test_support::RunInChild(
        [&] {
          const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          if (file < 0 || ::dup2(file, 1) < 0 || ::dup2(file, 2) < 0) return 90;
          const std::vector<std::string> env = {
              "PATH=" + (repo_ / "stand-ins").string() + ":/usr/bin:/bin",
              "HOME=" + home_.string(),
              "TMPDIR=" + root_.string(),
              "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
              "XDG_CONFIG_HOME=" + (root_ / "config").string(),
              "TORVIK_VIRTUAL_BOARD=" + (root_ / "board").string(),
          };
          std::vector<char*> envp;
          for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
          envp.push_back(nullptr);
          const std::string script = (repo_ / "scripts/start-board-tool.sh").string();
          char bash[] = "/bin/bash";
          char* argv[] = {bash, const_cast<char*>(script.c_str()), nullptr};
          ::execve(bash, argv, envp.data());
          return 91;
        },
        std::chrono::seconds(60));
    std::ifstream in(said);
    *out = std::string(std::istreambuf_iterator<char>(in), {});
    if (end.hung) return -1;
    return end.signal != 0 ? 128 + end.signal : end.exitCode;
  }

  test_support::TempFolder folder_{"start-board-tool"};
  test_support::PtyPeer com3_;
  fs::path root_, repo_, home_, demo_;
};

TEST_P(StartBoardTool, SetsTheBoardsPortWhereTheFileNamesNoUsablePort) {
  const Case& c = GetParam();
  const fs::path ini = demo_ / "TORVIK.ini";
  switch (c.before) {
    case Before::kNothing:
      break;
    case Before::kText:
      Put(ini, c.text);
      break;
    case Before::kOdd:
      test_support::MakeOddFile(ini, c.odd);
      break;
    case Before::kDanglingLink:
      fs::create_symlink(root_ / "gone.ini", ini);
      break;
  }

  std::string said;
  ASSERT_EQ(run(&said), 0) << said;

  // The tool ran in the demo folder on the board's port, whatever the file.
  const std::string started = test_support::FileBytes(home_ / "torvik-started");
  EXPECT_EQ(started.substr(0, started.find(' ')), demo_.string()) << said;
  EXPECT_NE(started.find(" /dev/pts/"), std::string::npos) << started;
  EXPECT_NE(started.find(" virtual"), std::string::npos) << started;
  // The tool's end stopped the device, which took its socket with it, and
  // nothing of the run is left.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "run/torvik/virtual-board.sock"))) << said;
  for (const auto& entry : fs::directory_iterator(root_))
    EXPECT_NE(entry.path().filename().string().rfind("torvik-start.", 0), 0u) << entry.path();

  if (c.expected.empty()) {
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(ini))) << "the folder stays";
  } else {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ini))) << "a file, not a link";
    EXPECT_EQ(test_support::FileBytes(ini), c.expected);
  }
  if (c.before == Before::kOdd && c.odd == OddFile::kSymlinkToFile) {
    EXPECT_EQ(test_support::FileBytes(test_support::LinkTarget(ini)),
              test_support::kLinkTargetBytes)
        << "what the link pointed to stays as it was";
  }
  if (c.before == Before::kDanglingLink) {
    EXPECT_FALSE(fs::exists(root_ / "gone.ini")) << "written through the link";
  }

  std::string expectedLine = c.said;
  const std::string rootMark = "$ROOT";
  if (const size_t at = expectedLine.find(rootMark); at != std::string::npos)
    expectedLine.replace(at, rootMark.size(), root_.string());
  std::vector<std::string> lines;
  std::istringstream text(said);
  for (std::string line; std::getline(text, line);)
    if (line.find("TORVIK.ini") != std::string::npos) lines.push_back(line);
  EXPECT_EQ(lines, expectedLine.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{expectedLine})
      << said;

  // No temp file of the replacement is left beside it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(demo_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expectedNames = {"TORVIK.ini", "demo.hex"};
  if (c.before == Before::kOdd && c.odd == OddFile::kSymlinkToFile)
    expectedNames.push_back("target-of-TORVIK.ini");
  EXPECT_EQ(names, expectedNames);
}

// A device that ends before it names its port (its board folder is a
// file): the script says so after the device's own line, starts no tool,
// and leaves no folder of its run behind.
using StartBoardToolWithoutDevice = StartBoardTool;
TEST_F(StartBoardToolWithoutDevice, SaysTheDeviceDidNotStart) {
  Put(root_ / "board", "");
  std::string said;
  ASSERT_EQ(run(&said), 1) << said;
  const std::string device = "virtual-board: " + (root_ / "board").string() + " ist kein Ordner";
  const std::string script =
      "start-board-tool: das virtuelle Board ist nicht gestartet (siehe seine Meldung oben)";
  ASSERT_NE(said.find(device), std::string::npos) << said;
  EXPECT_NE(said.find(script, said.find(device)), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(home_ / "torvik-started")) << said;
  for (const auto& entry : fs::directory_iterator(root_))
    EXPECT_NE(entry.path().filename().string().rfind("torvik-start.", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    TorvikIni, StartBoardTool,
    testing::Values(
        Case{"Missing", Before::kNothing, "", {}, "COM1\r\n", "TORVIK.ini angelegt mit " + kBoard},
        Case{"Com0",
             Before::kText,
             "COM0\r\n",
             {},
             "COM1\r\n",
             "TORVIK.ini nennt keinen COM-Port, daher jetzt " + kBoard},
        Case{"Empty", Before::kOdd, "", OddFile::kEmpty, "COM1\r\n",
             "TORVIK.ini nennt keinen COM-Port, daher jetzt " + kBoard},
        Case{"PortWhoseDeviceIsMissing",
             Before::kText,
             "COM6\r\n",
             {},
             "COM1\r\n",
             "TORVIK.ini: COM6: $ROOT/no-such-device ist nicht vorhanden, daher jetzt " + kBoard},
        // Ports a device stands behind stay, the board's own among them.
        Case{"PortWithADevice", Before::kText, "COM3\r\n", {}, "COM3\r\n", ""},
        Case{"TheBoardsPort", Before::kText, "COM1\r\n", {}, "COM1\r\n", ""},
        Case{"OnlyTheFourthCharacterCounts", Before::kText, "XYZ3", {}, "XYZ3", ""},
        Case{"Fifo", Before::kOdd, "", OddFile::kFifo, "COM1\r\n",
             "TORVIK.ini ist eine FIFO, keine Datei: ersetzt durch eine Datei mit " + kBoard},
        Case{"LinkToDevZero", Before::kOdd, "", OddFile::kSymlinkToZero, "COM1\r\n",
             "TORVIK.ini ist ein Gerät, keine Datei: ersetzt durch eine Datei mit " + kBoard},
        Case{"DanglingLink",
             Before::kDanglingLink,
             "",
             {},
             "COM1\r\n",
             "TORVIK.ini ist ein Verweis ins Leere, keine Datei: ersetzt durch eine Datei mit " +
                 kBoard},
        Case{"LinkToAFileWithoutPort", Before::kOdd, "", OddFile::kSymlinkToFile, "COM1\r\n",
             "TORVIK.ini nennt keinen COM-Port, daher jetzt " + kBoard},
        Case{"Folder", Before::kOdd, "", OddFile::kFolder, "",
             "TORVIK.ini ist ein Ordner, keine Datei: " + kBoard +
                 " lässt sich dort nicht eintragen"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
