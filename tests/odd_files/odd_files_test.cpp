// TORVIK.ini, the board's flash.bin, eeprom.bin and fuses.txt, and SERVA's ports.conf,
// each met by a folder, a FIFO, a symlink to a file, a symlink to /dev/zero,
// an empty file, a 2 GB sparse file and a device node at its name. Every
// row must end (a FIFO or /dev/zero read would not), say what stands there
// the way the program says it for that file, and leave the thing a symlink
// points to as it was.
#include "tests/support/odd_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "serialline/com_port_table.h"
#include "serialline/system_port_sources.h"
#include "shell/common/settings_file.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/nvm_store.h"

namespace {

namespace fs = std::filesystem;
using test_support::OddFile;

// What the program says about each kind, for each file; "" is no message.
struct Said {
  OddFile kind;
  const char* settings;  // the error box's text at start
  const char* image;     // the device's word on stderr, after flash.bin or eeprom.bin
  const char* fuses;
};

constexpr Said kSaid[] = {
    {OddFile::kFolder, "TORVIK.ini ist ein Ordner", " ist ein Ordner", "fuses.txt ist ein Ordner"},
    {OddFile::kFifo, "TORVIK.ini ist eine FIFO", " ist eine FIFO", "fuses.txt ist eine FIFO"},
    {OddFile::kSymlinkToFile, "", " ist ein symbolischer Link",
     "fuses.txt ist ein symbolischer Link"},
    {OddFile::kSymlinkToZero, "TORVIK.ini ist ein Gerät", " ist ein symbolischer Link",
     "fuses.txt ist ein symbolischer Link"},
    {OddFile::kEmpty, "", " hat 0 Bytes", "fuses.txt ist keine Fuse-Datei"},
    {OddFile::kSparse2G, "", " hat 2147483648 Bytes", "fuses.txt ist keine Fuse-Datei"},
    {OddFile::kDevice, "TORVIK.ini ist ein Gerät", " ist ein Gerät", "fuses.txt ist ein Gerät"},
};

bool IsRegularFile(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ExpectTargetUntouched(const fs::path& path, OddFile kind) {
  if (kind != OddFile::kSymlinkToFile) return;
  EXPECT_EQ(test_support::FileBytes(test_support::LinkTarget(path)),
            test_support::kLinkTargetBytes);
}

TEST(OddFiles, SettingsFileIsReadWithoutBlockingAndReplacedNotWrittenThrough) {
  for (const Said& row : kSaid) {
    SCOPED_TRACE(test_support::OddFileName(row.kind));
    test_support::TempFolder folder;
    const fs::path file = folder.path() / shell::kSettingsFileName;
    test_support::MakeOddFile(file, row.kind);

    const shell::SettingsRead read = shell::ReadSettingsFile(file);
    EXPECT_EQ(read.portNumber, 0);
    EXPECT_EQ(read.ioError, *row.settings != '\0');
    if (*row.settings) {
      EXPECT_NE(read.errorText.find(row.settings), std::string::npos) << read.errorText;
      EXPECT_NE(read.errorText.find(file.string()), std::string::npos) << read.errorText;
    }

    const shell::SettingsWrite written = shell::WriteSettingsFile(file, 3);
    if (row.kind == OddFile::kFolder) {
      // A folder cannot become a file: the file cannot be created, as always.
      EXPECT_EQ(written.outcome, shell::SettingsWriteOutcome::kNotCreated);
      EXPECT_TRUE(fs::is_directory(file));
    } else {
      EXPECT_EQ(written.outcome, shell::SettingsWriteOutcome::kWritten) << written.errorText;
      EXPECT_TRUE(IsRegularFile(file));
      EXPECT_EQ(test_support::FileBytes(file), "COM3\r\n");
    }
    ExpectTargetUntouched(file, row.kind);
  }
}

TEST(OddFiles, BoardStateFilesReadAsFactoryWithAWordAndAreReplacedAtTheNextSave) {
  for (const std::string name : {"flash.bin", "eeprom.bin", "fuses.txt"}) {
    for (const Said& row : kSaid) {
      SCOPED_TRACE(name + ", " + test_support::OddFileName(row.kind));
      test_support::TempFolder folder;
      const fs::path file = folder.path() / name;
      test_support::MakeOddFile(file, row.kind);

      vboard::NvmStore store(folder.path());
      vboard::TargetMemory memory;
      memory.flash[0] = 0x12;
      memory.eeprom[0] = 0x12;
      memory.lock = 0x00;
      testing::internal::CaptureStderr();
      store.load(memory);
      const std::string said = testing::internal::GetCapturedStderr();
      std::string word = name == "fuses.txt" ? row.fuses : name + row.image;
      // Without CAP_MKNOD the device node is a link to /dev/null, and the
      // board follows no link.
      if (row.kind == OddFile::kDevice && fs::is_symlink(file)) {
        word = name + " ist ein symbolischer Link";
      }
      EXPECT_NE(said.find(word), std::string::npos) << said;
      EXPECT_EQ(memory.flash[0], 0xFF);  // erased, as a fresh chip
      EXPECT_EQ(memory.eeprom[0], 0xFF);
      EXPECT_EQ(memory.fuseLow, vboard::kFactoryFuseLow);
      EXPECT_EQ(memory.fuseHigh, vboard::kFactoryFuseHigh);
      EXPECT_EQ(memory.lock, vboard::kFactoryLock);
      ExpectTargetUntouched(file, row.kind);

      // The target writes that memory: the name now holds the board's state.
      memory.flash[0] = 0x34;
      memory.eeprom[0] = 0x56;
      memory.fuseLow = 0xFF;
      testing::internal::CaptureStderr();
      if (name == "flash.bin") {
        store.saveFlash(memory);
      } else if (name == "eeprom.bin") {
        store.saveEeprom(memory);
      } else {
        store.saveFuses(memory);
      }
      const std::string saidAtSave = testing::internal::GetCapturedStderr();
      ExpectTargetUntouched(file, row.kind);
      if (row.kind == OddFile::kFolder) {
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_NE(
            saidAtSave.find(name + " in " + folder.path().string() + " lässt sich nicht schreiben"),
            std::string::npos)
            << saidAtSave;
        continue;
      }
      EXPECT_TRUE(IsRegularFile(file));
      vboard::TargetMemory reloaded;
      testing::internal::CaptureStderr();
      vboard::NvmStore(folder.path()).load(reloaded);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      if (name == "flash.bin") {
        EXPECT_EQ(reloaded.flash[0], 0x34);
      } else if (name == "eeprom.bin") {
        EXPECT_EQ(reloaded.eeprom[0], 0x56);
      } else {
        EXPECT_EQ(reloaded.fuseLow, 0xFF);
      }
    }
  }
}

TEST(OddFiles, PortsConfThatIsNoFileCountsAsNoneAndTheAutomaticOrderHolds) {
  for (const Said& row : kSaid) {
    SCOPED_TRACE(test_support::OddFileName(row.kind));
    test_support::TempFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    const fs::path file = folder.path() / "serva" / "ports.conf";
    fs::create_directory(file.parent_path());
    test_support::MakeOddFile(file, row.kind);

    const std::optional<std::string> text = serva::SystemPortSources().portsConfText();
    switch (row.kind) {
      case OddFile::kEmpty:
        EXPECT_EQ(text, std::string());
        break;
      case OddFile::kSymlinkToFile:
        EXPECT_EQ(text, test_support::kLinkTargetBytes);
        break;
      default:
        EXPECT_EQ(text, std::nullopt);  // not a file, or more than a mapping holds
    }
    ExpectTargetUntouched(file, row.kind);
  }
}

}  // namespace
