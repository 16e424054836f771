// TORVIK.ini as the tool reads and writes it, on real files.
#include "shell/common/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/odd_files.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own. SetUp only forms the path in file_ and creates nothing
// there, so a test can start with no file, put one, or make a folder of that name to provoke
// errors.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/torvik-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ / kSettingsFileName;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps \r\n exactly as given; opening also truncates, so a second put leaves
  // nothing of the first.
  void put(const std::string& bytes) {
    std::ofstream out(file_, std::ios::binary);
    out << bytes;
  }
  std::string content() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  fs::path file_;
};

struct ReadCase {
  const char* what;
  const char* bytes;  // nullptr: no file at all
  int port;
};

TEST_F(SettingsFileTest, OnlyTheFourthCharacterOfTheFirstLineCounts) {
  // Position alone decides: in "COM12" the fourth character is '1', so the port is 1, while in "
  // COM5" it is 'M', which gives 0. A line end before the fourth place also gives 0, so the 7 in
  // "COM\n7\n" is not taken.
  const ReadCase cases[] = {
      {"missing file", nullptr, 0},
      {"as written", "COM5\r\n", 5},
      {"two digits", "COM12\r\n", 1},
      {"first three not examined", "XYZ7\r\n", 7},
      {"lower case", "com4\r\n", 4},
      {"three characters", "COM\r\n", 0},
      {"leading blank", " COM5\r\n", 0},
      {"port zero", "COM0\r\n", 0},
      {"empty file", "", 0},
      {"no line end", "COM9", 9},
      {"letter", "COMX\r\n", 0},
      {"short first line, digit on the second", "CO\r\n5555\r\n", 0},
      {"unix line end", "COM\n7\n", 0},
  };
  for (const ReadCase& c : cases) {
    // Clears the previous case's file; otherwise a case with null bytes would read that one
    // instead of none.
    fs::remove(file_);
    if (c.bytes) put(c.bytes);
    const SettingsRead read = ReadSettingsFile(file_);
    EXPECT_EQ(read.portNumber, c.port) << c.what;
    EXPECT_FALSE(read.ioError) << c.what;
  }
}

TEST_F(SettingsFileTest, AReadErrorAfterOpeningIsAnIoErrorThatNamesItself) {
  // A folder opens for reading, but reading it fails.
  fs::create_directory(file_);
  const SettingsRead read = ReadSettingsFile(file_);
  EXPECT_TRUE(read.ioError);
  EXPECT_EQ(read.portNumber, 0);
  EXPECT_NE(read.errorText.find("E/A-Fehler"), std::string::npos) << read.errorText;
  EXPECT_NE(read.errorText.find(kSettingsFileName), std::string::npos) << read.errorText;
}

TEST_F(SettingsFileTest, WritingReplacesTheWholeFileByOneLine) {
  put("COM12 and a long tail that must go\r\nsecond line\r\n");
  // The first pass must get rid of the longer old text, the later ones replace a line of equal
  // length. The exact comparison would show any leftover tail.
  for (int port : {0, 3, 9}) {
    const SettingsWrite written = WriteSettingsFile(file_, port);
    EXPECT_EQ(written.outcome, SettingsWriteOutcome::kWritten);
    EXPECT_EQ(content(), "COM" + std::to_string(port) + "\r\n");
    EXPECT_EQ(ReadSettingsFile(file_).portNumber, port);
  }
}

TEST_F(SettingsFileTest, AFileThatCannotBeCreatedIsNotAnError) {
  // Two obstacles, a folder already holding the file's name and a parent folder that does not
  // exist, both count as kNotCreated and not as kIoError.
  fs::create_directory(file_);
  EXPECT_EQ(WriteSettingsFile(file_, 4).outcome, SettingsWriteOutcome::kNotCreated);
  EXPECT_EQ(WriteSettingsFile(dir_ / "missing-folder" / kSettingsFileName, 4).outcome,
            SettingsWriteOutcome::kNotCreated);
}

TEST_F(SettingsFileTest, AWriteErrorIsAnIoErrorAndLeavesTheOldLine) {
  put("COM7\r\n");
  {
    test_support::FileSizeLimit fullDisk(0);  // every byte refused, as on a full disk
    const SettingsWrite written = WriteSettingsFile(file_, 4);
    EXPECT_EQ(written.outcome, SettingsWriteOutcome::kIoError);
    EXPECT_NE(written.errorText.find("E/A-Fehler"), std::string::npos) << written.errorText;
    EXPECT_NE(written.errorText.find(kSettingsFileName), std::string::npos) << written.errorText;
  }
  EXPECT_EQ(content(), "COM7\r\n");
  // One entry means that only the settings file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "the temp file is gone";
}

TEST_F(SettingsFileTest, OnlyTheTempFilesOfAnInterruptedWriteAreRemoved) {
  // A leftover is a dot, the settings file's name, another dot and exactly six characters. The
  // names in others each miss one part: five or eight characters at the end, no leading dot, or a
  // different base name.
  const char* leftovers[] = {".TORVIK.ini.Ab3xYz", ".TORVIK.ini.000000"};
  const char* others[] = {".TORVIK.ini.short", ".TORVIK.ini.toolong1", "TORVIK.ini.abcdef",
                          ".other.ini.abcdef"};
  for (const char* name : leftovers) std::ofstream(dir_ / name) << "COM";
  for (const char* name : others) std::ofstream(dir_ / name) << "COM";
  fs::create_directory(dir_ / ".TORVIK.ini.folder");  // six letters, but not a file
  put("COM5\r\n");

  RemoveInterruptedWrites(file_);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  for (const char* name : others) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir_ / ".TORVIK.ini.folder"));
  // The settings file itself must survive the cleanup unchanged.
  EXPECT_EQ(content(), "COM5\r\n");
}

}  // namespace
}  // namespace shell
