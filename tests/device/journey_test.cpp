// The whole journey without hardware, through the device process: the fuse
// preset and the flash upload of the board tool's programming commands over
// TORVIK_FTDI=virtual, then the flashed demo program heard through SERVA on
// the board's COM port. The device runs its program unpaced: nothing here
// needs the chip's real time, and the demo's three seconds between
// greetings pass in moments.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "ftdi/remote/remote_ftdi_driver.h"
#include "isp/flash_upload.h"
#include "isp/fuse_presets.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
#include "isp/programming_mode.h"
#include "serialline/serva.h"
#include "shell/common/serva_waits.h"
#include "tests/device/hex_image.h"
#include "tests/support/device_process.h"
#include "tests/support/programmer_session.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/view_fakes.h"

namespace {

using namespace std::chrono_literals;

const std::string kGreeting = "Hallo von TORVIK! Echo bereit.\r\n";
// Only for a device that fails to do what it should.
constexpr auto kDeadline = 60s;

// The dialog's answer: the demo firmware, or another program.
test_support::HexMemoryView ChosenFile(const char* hex = DEMO_HEX) {
  test_support::HexMemoryView file;
  file.dialogAnswer = hex;
  return file;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the COM port brings within `period`, read as the terminal reads it,
// up to the text `until` or `count` bytes.
std::string ReadPort(std::chrono::milliseconds period, const std::string& until,
                     std::size_t count = 0) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + period;
  while (std::chrono::steady_clock::now() < end) {
    int32_t byte = READBYTE();
    if (byte >= 0) got.push_back(static_cast<char>(byte));
    if (!until.empty() && got.find(until) != std::string::npos) break;
    if (count > 0 && got.size() >= count) break;
  }
  return got;
}

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", nvm_.path().c_str(), 1);
    ::setenv("TORVIK_FTDI", "virtual", 1);
    session_.emplace(waits_);
    TIMEINIT();
    startDevice();
  }
  void TearDown() override { CLOSECOM(); }

  void startDevice() {
    device_.emplace(VIRTUAL_BOARD_EXE, "COM port: ", std::vector<std::string>{"--unpaced"});
    ASSERT_TRUE(device_->started());
    ::setenv("SERVA_COM7", device_->comPort().c_str(), 1);
  }

  // Reads what the chip sent before it was held: the device answers the
  // transfer that holds it only once its program has stopped, so by then all
  // of it is with the kernel, and a read that finds nothing is the end.
  static void DrainWhatCameBeforeTheHold() {
    TIMEOUTS(0);
    while (READBYTE() >= 0) {
    }
    TIMEOUTS(100);
  }

  // The three clicks before the terminal: the 8 MHz preset, then the upload.
  void FuseAndFlash(const char* hex = DEMO_HEX) {
    ASSERT_TRUE(isp::WriteFuses(programmer(), isp::kPresetInternal8MHz));
    auto file = ChosenFile(hex);
    ASSERT_TRUE(isp::LoadHexFile(programmer().image(), file));
    isp::ProgramFlash(programmer(), upload);
    ASSERT_EQ(upload.status(), "  ok  ");
  }

  test_support::TempFolder runtime_;
  test_support::TempFolder nvm_;
  std::optional<test_support::DeviceProcess> device_;
  isp::Programmer& programmer() { return session_->programmer(); }
  std::vector<std::string>& errorBoxes() { return session_->window().errorBoxes; }

  // The device process keeps its own time: the program's clock.
  shell::ServaWaits waits_;
  std::optional<test_support::ProgrammerSession> session_;
  test_support::UploadRecorder upload;
};

TEST_F(Journey, TheFlashedDemoGreetsOnTheComPortAndEchoes) {
  FuseAndFlash();
  EXPECT_TRUE(errorBoxes().empty());

  ASSERT_EQ(OPENCOM("COM7:9600,N,8,1"), 1);
  TIMEOUTS(100);
  CLEARBUFFER();
  // The program repeats its greeting every three seconds until spoken to.
  std::string heard = ReadPort(kDeadline, kGreeting);
  EXPECT_NE(heard.find(kGreeting), std::string::npos) << heard;

  for (char c : std::string("Moin!")) SENDBYTE(static_cast<unsigned char>(c));
  heard = ReadPort(kDeadline, "Moin!");
  EXPECT_NE(heard.find("Moin!"), std::string::npos) << heard;
}

TEST_F(Journey, TheBoardKeepsTheFileImageFilledWithErasedBytes) {
  FuseAndFlash();
  const auto expected = device_test::ReadHexImage(DEMO_HEX);
  ASSERT_EQ(expected.size(), 32768u);
  std::ifstream stored(nvm_.path() / "flash.bin", std::ios::binary);
  std::vector<std::uint8_t> flash((std::istreambuf_iterator<char>(stored)),
                                  std::istreambuf_iterator<char>());
  EXPECT_EQ(flash, expected);

  // A fresh device on the same folder runs the same program from power-up:
  // it is the board's flash, not the session's.
  EXPECT_EQ(WEXITSTATUS(device_->stop()), 0);
  startDevice();
  ASSERT_EQ(OPENCOM("COM7:9600,N,8,1"), 1);
  TIMEOUTS(100);
  std::string heard = ReadPort(kDeadline, kGreeting);
  EXPECT_NE(heard.find(kGreeting), std::string::npos) << heard;
}

// The board's EEPROM is its program's: the program reads what eeprom.bin
// holds, and what it writes is in eeprom.bin once the link takes the chip,
// and again when the device stops.
TEST_F(Journey, TheProgramUsesTheBoardsEepromAndTheBoardKeepsWhatItWrote) {
  FuseAndFlash(EEPROM_COUNT_HEX);
  EXPECT_EQ(WEXITSTATUS(device_->stop()), 0);
  const auto eepromFile = nvm_.path() / "eeprom.bin";
  std::vector<std::uint8_t> eeprom(1024, 0xFF);
  const std::uint8_t stored[] = {'K', 'E', 'L', 'D', 'R', 'A', 0x00, 0xFF, 0x41};
  std::copy(std::begin(stored), std::end(stored), eeprom.begin());
  std::ofstream(eepromFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(eeprom.data()),
             static_cast<std::streamsize>(eeprom.size()));

  startDevice();  // power-up: the program runs at once
  ASSERT_EQ(OPENCOM("COM7:9600,N,8,1"), 1);
  TIMEOUTS(100);
  std::string heard = ReadPort(kDeadline, "ok 42\r\n");
  EXPECT_NE(heard.find("ok 42\r\n"), std::string::npos) << heard;

  session_->link().driveReset(0);  // the link holds the chip
  std::vector<std::uint8_t> expected = eeprom;
  expected[8] = 0x42;
  EXPECT_EQ(FileBytes(eepromFile), expected);

  isp::LeaveProgramming(programmer());
  heard = ReadPort(kDeadline, "ok 43\r\n");
  EXPECT_NE(heard.find("EE 4B 45 4C 44 52 41 00 FF\r\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("ok 43\r\n"), std::string::npos) << heard;
  EXPECT_EQ(WEXITSTATUS(device_->stop()), 0);
  expected[8] = 0x43;
  EXPECT_EQ(FileBytes(eepromFile), expected);
}

TEST_F(Journey, ATerminalAtTheWrongRateHearsGarble) {
  FuseAndFlash();
  ASSERT_EQ(OPENCOM("COM7:19200,N,8,1"), 1);
  TIMEOUTS(100);
  CLEARBUFFER();
  std::string heard = ReadPort(kDeadline, "", kGreeting.size());
  EXPECT_EQ(heard.size(), kGreeting.size());
  EXPECT_EQ(heard.find("Hallo"), std::string::npos) << heard;
}

// Held, the chip stops (the test above sees its EEPROM saved the moment the
// link takes it; the runner's own test sees a held chip say and hear
// nothing); released, it runs again from reset.
TEST_F(Journey, RunsOnlyWhileTheLinkLetsGoOfReset) {
  FuseAndFlash();
  ASSERT_EQ(OPENCOM("COM7:9600,N,8,1"), 1);
  TIMEOUTS(100);
  ASSERT_NE(ReadPort(kDeadline, kGreeting).find(kGreeting), std::string::npos);

  // RESET low in bit-bang mode: the chip is held.
  session_->link().driveReset(0);
  DrainWhatCameBeforeTheHold();

  // Released again, it starts from reset: a fresh greeting from its start,
  // nothing before it, and, having heard nothing, the same again.
  isp::LeaveProgramming(programmer());
  const std::string heard = ReadPort(kDeadline, kGreeting + kGreeting);
  EXPECT_EQ(heard, kGreeting + kGreeting);
}

// A board tool killed mid-command never takes its release steps; the device
// takes them for it, or the board would stay held and silent until someone
// programs it again.
TEST_F(Journey, AHolderThatVanishesLetsTheTargetRunItsProgramAgain) {
  FuseAndFlash();
  ASSERT_EQ(OPENCOM("COM7:9600,N,8,1"), 1);
  TIMEOUTS(100);
  for (const bool betweenTransfers : {false, true}) {
    SCOPED_TRACE(betweenTransfers ? "between two transfers" : "with the chip open");
    {
      test_support::RecordedNotes notes;
      ftdi::remote::RemoteFtdiDriver holder(notes);
      ftdi::FtHandle handle = nullptr;
      ASSERT_EQ(holder.open(0, &handle), ftdi::FT_OK);
      ASSERT_EQ(holder.setBitMode(handle, isp::kDirectionMask, ftdi::kBitModeSyncBang),
                ftdi::FT_OK);
      const std::uint8_t resetLow = 0x00;
      std::uint32_t written = 0;
      ASSERT_EQ(holder.write(handle, &resetLow, 1, &written), ftdi::FT_OK);
      if (betweenTransfers) {
        holder.beginHold();
        ASSERT_EQ(holder.close(handle), ftdi::FT_OK);
      }
      DrainWhatCameBeforeTheHold();
    }  // gone without its release steps, as when the board tool is killed
    const std::string heard = ReadPort(kDeadline, kGreeting);
    EXPECT_EQ(heard.rfind(kGreeting, 0), 0u) << heard;
  }
}

TEST_F(Journey, StoppingTheDeviceMidUploadFailsTheRunAndTheToolCarriesOn) {
  ASSERT_TRUE(isp::WriteFuses(programmer(), isp::kPresetInternal8MHz));
  auto file = ChosenFile();
  ASSERT_TRUE(isp::LoadHexFile(programmer().image(), file));
  upload.onPosition = [this](int position) {
    if (position == 1 && device_->started()) device_->stop();
  };
  isp::ProgramFlash(programmer(), upload);
  EXPECT_EQ(upload.status(), " Fehler");
  EXPECT_FALSE(errorBoxes().empty()) << "the failed chip calls are shown";

  // No device now: the next command fails at once, like an unplugged board.
  errorBoxes().clear();
  EXPECT_FALSE(isp::WriteFuses(programmer(), isp::kPresetInternal8MHz));
  ASSERT_FALSE(errorBoxes().empty());
  EXPECT_EQ(errorBoxes().front(), "FT_Open - Device not found...");

  // The board comes back: the same tool flashes it to the end.
  upload.onPosition = nullptr;
  startDevice();
  errorBoxes().clear();
  FuseAndFlash();
  EXPECT_TRUE(errorBoxes().empty());
}

}  // namespace
