// The virtual-board device on a board folder that cannot take a change: a
// full disk, as RLIMIT_FSIZE makes one for a process and its children alone
// (with SIGXFSZ ignored, a write that would grow a file past the limit fails
// with EFBIG), and folders the device must refuse. A change that was not
// stored never passes for done: the command that made it fails with the
// device's line, and a save at the device's stop fails its exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/remote/remote_ftdi_driver.h"
#include "isp/flash_upload.h"
#include "serialline/serva.h"
#include "shell/common/serva_waits.h"
#include "tests/device/hex_image.h"
#include "tests/support/device_process.h"
#include "tests/support/odd_files.h"
#include "tests/support/programmer_session.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/served_board.h"
#include "tests/support/temp_folder.h"
#include "tests/support/view_fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Two pages of program at the start of the flash.
void LoadTwoPages(isp::FlashImage& image) {
  for (int a = 0; a < 256; ++a) {
    image.bytes[a] = static_cast<std::uint8_t>(a ^ 0x5A);
    image.loaded.set(a);
  }
  image.highestAddress = 255;
}

TEST(SaveFailureThroughTheSocket, TheCallThatMadeTheChangeFailsAndTheClientSaysTheDevicesLine) {
  test_support::TempFolder runtime;
  test_support::TempFolder nvm;
  const fs::path socketPath = runtime.path() / "torvik" / "board.sock";
  test_support::ServedBoard device(socketPath, nvm.path());  // the factory files, stored
  ASSERT_TRUE(device.listening()) << device.error();
  const std::string erased = FileText(nvm.path() / "flash.bin");
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver(notes, socketPath);
  TIMEINIT();
  // The device's board keeps its own wall time: the upload waits in real time.
  shell::ServaWaits waits;
  test_support::ProgrammerSession session(waits);
  session.plug(&driver);
  LoadTwoPages(session.image());

  test_support::UploadRecorder view;
  testing::internal::CaptureStderr();
  {
    // Room for the EEPROM Chip Erase clears, none for the flash.
    test_support::FileSizeLimit fullDisk(4096);
    isp::ProgramFlash(session.programmer(), view);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(view.status(), " Fehler");
  EXPECT_FALSE(session.errorBoxes().empty());
  // The device says it on its stderr (this process's); the client that was
  // told hands the same line to its notes and writes nothing itself.
  const std::string line = "virtuelles Board: Flash nicht gespeichert: flash.bin in " +
                           nvm.path().string() + " lässt sich nicht schreiben (" +
                           std::strerror(EFBIG) + ")";
  EXPECT_EQ(Occurrences(said, line), 1u) << said;
  EXPECT_EQ(notes.lines, std::vector<std::string>{line});
  EXPECT_EQ(FileText(nvm.path() / "flash.bin"), erased);

  // With room again, the next command works and finds nothing left over.
  test_support::UploadRecorder again;
  isp::ProgramFlash(session.programmer(), again);
  EXPECT_EQ(again.status(), "  ok  ");
  const std::string flash = FileText(nvm.path() / "flash.bin");
  ASSERT_EQ(flash.size(), 32768u);
  EXPECT_EQ(static_cast<std::uint8_t>(flash[1]), 1 ^ 0x5A);
}

// Read as the terminal reads it, until `until` or the end of `period`.
std::string ReadPort(std::chrono::milliseconds period, const std::string& until) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + period;
  while (std::chrono::steady_clock::now() < end && got.find(until) == std::string::npos) {
    const int32_t byte = READBYTE();
    if (byte >= 0) got.push_back(static_cast<char>(byte));
  }
  return got;
}

class DeviceOnFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", nvm_.path().c_str(), 1);
  }
  void TearDown() override { CLOSECOM(); }

  test_support::TempFolder runtime_;
  test_support::TempFolder nvm_;
};

// No client made the save at the stop: the line goes to the device's stderr
// and its exit status says the EEPROM was not kept.
TEST_F(DeviceOnFolder, AnEepromTheStopCannotSaveEndsTheDeviceWithStatusOne) {
  // A program that counts its starts in the EEPROM, at the 8 MHz it needs,
  // already in the folder, so the device starts without writing a byte.
  const std::vector<std::uint8_t> image = device_test::ReadHexImage(EEPROM_COUNT_HEX);
  ASSERT_EQ(image.size(), 32768u);
  std::ofstream(nvm_.path() / "flash.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  std::string eeprom(1024, '\xff');
  eeprom[8] = '\x41';  // the start counter
  std::ofstream(nvm_.path() / "eeprom.bin", std::ios::binary) << eeprom;
  std::ofstream(nvm_.path() / "fuses.txt") << "low=0xA4\nhigh=0xDF\nlock=0xFF\n";

  testing::internal::CaptureStderr();
  std::optional<test_support::DeviceProcess> device;
  {
    test_support::FileSizeLimit fullDisk(512);  // inherited by the device
    device.emplace(VIRTUAL_BOARD_EXE);
  }
  ASSERT_TRUE(device->started());
  ::setenv("SERVA_COM7", device->comPort().c_str(), 1);
  ASSERT_EQ(OPENCOM("COM7:9600,N,8,1"), 1);
  TIMEOUTS(100);
  // "ok 42": the program has written its count.
  const std::string heard = ReadPort(30s, "ok 42\r\n");
  EXPECT_NE(heard.find("ok 42\r\n"), std::string::npos) << heard;
  CLOSECOM();
  const int status = device->stop();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_NE(said.find("EEPROM nicht gespeichert: eeprom.bin in " + nvm_.path().string() +
                      " lässt sich nicht schreiben (" + std::strerror(EFBIG) + ")"),
            std::string::npos)
      << said;
  EXPECT_EQ(FileText(nvm_.path() / "eeprom.bin"), eeprom);
}

// Each of these folders could be someone else's to fill, or is no folder of
// the user's at all: the device does not start on it and says why.
TEST_F(DeviceOnFolder, ARefusedBoardFolderKeepsTheDeviceFromStartingWithItsReason) {
  struct Row {
    const char* name;
    std::string folder;
    const char* said;
  };
  const fs::path shared = nvm_.path() / "shared";
  ASSERT_TRUE(fs::create_directory(shared));
  ASSERT_EQ(::chmod(shared.c_str(), 0775), 0);
  // A lock planted in the shared folder by someone who may write there must
  // not be what the owner meets: the folder itself is refused.
  test_support::MakeOddFile(shared / "board.lock", test_support::OddFile::kFifo);
  const Row rows[] = {
      {"relative", "board", "der Board-Ordner board ist kein absoluter Pfad"},
      // Shown as a terminal shows text from elsewhere: no escape reaches it.
      {"relative, with an escape sequence and a newline", "bo\x1B]0;x\x07\nard",
       "der Board-Ordner bo␛]0;x␇␊ard ist kein absoluter Pfad"},
      {"the root", "/", "/ ist als Board-Ordner nicht erlaubt"},
      {"shared with the group", shared.string(),
       "ist für andere beschreibbar (Modus 0775); chmod go-w"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::setenv("TORVIK_VIRTUAL_BOARD", row.folder.c_str(), 1);
    testing::internal::CaptureStderr();
    test_support::DeviceProcess device(VIRTUAL_BOARD_EXE);
    EXPECT_FALSE(device.started());
    const int status = device.stop();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(said.find("virtual-board: "), std::string::npos) << said;
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1B'), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(fs::current_path() / "board"));
  EXPECT_FALSE(fs::exists("/flash.bin"));
}

}  // namespace
