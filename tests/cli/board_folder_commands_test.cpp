// The `torvik` program on a board folder that cannot take what it writes (a
// full disk, as RLIMIT_FSIZE makes one for a process and its children: with
// SIGXFSZ ignored, a write that would grow a file past the limit fails with
// EFBIG) or that is refused, through both front ends a user has without
// hardware: the virtual-board device (TORVIK_FTDI=virtual) and the libusb
// stand-in under Debian's libftdi1 (TORVIK_FTDI=libftdi). A change that was
// not stored ends the command in "Fehler" and exit status 1, with the board's
// line naming the folder and the reason; the folder keeps what it held.
#include <cstring>
#include <optional>

#include "tests/cli/board_fixture.h"
#include "tests/support/odd_files.h"

namespace {

using namespace cli_test;

class BoardFolderCommands : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ::setenv("TORVIK_VIRTUAL_BOARD", board_.path().c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    firmware_ = (files_.path() / "firmware.hex").string();
    std::ofstream(firmware_, std::ios::binary) << kFirmware;
    // The factory files, there before any limit: the board writes nothing
    // when it starts on them.
    std::ofstream(board_.path() / "flash.bin", std::ios::binary) << std::string(32768, '\xff');
    std::ofstream(board_.path() / "eeprom.bin", std::ios::binary) << std::string(1024, '\xff');
    std::ofstream(board_.path() / "fuses.txt") << kFactoryFuses;
  }
  void TearDown() override { ::unsetenv("LD_LIBRARY_PATH"); }

  void onStandin() {
    ::setenv("TORVIK_FTDI", "libftdi", 1);
    ::setenv("LD_LIBRARY_PATH", USB_STANDIN_DIR, 1);
  }
  void onDevice() {
    ::setenv("TORVIK_FTDI", "virtual", 1);
    ::unsetenv("LD_LIBRARY_PATH");
  }

  // `args` run with at most `limit` bytes to a file (none when 0), for the
  // tool and, through the device, for a device started for this run.
  ToolRun run(const std::vector<std::string>& args, rlim_t limit, bool throughDevice) {
    std::optional<test_support::DeviceProcess> device;
    std::optional<test_support::FileSizeLimit> fullDisk;
    if (limit > 0) fullDisk.emplace(limit);
    if (throughDevice) {
      device.emplace(VIRTUAL_BOARD_EXE);
      EXPECT_TRUE(device->started());
    }
    ToolRun ran = RunTool(TORVIK_EXE, args);
    fullDisk.reset();
    if (device) {
      const int status = device->stop();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    return ran;
  }

  std::string notStored(const char* what, const char* name) const {
    return std::string("virtuelles Board: ") + what + " nicht gespeichert: " + name + " in " +
           board_.path().string() + " lässt sich nicht schreiben (" + std::strerror(EFBIG) + ")";
  }

  static constexpr const char* kFactoryFuses = "low=0xE1\nhigh=0x99\nlock=0xFF\n";
  test_support::TempFolder runtime_;
  test_support::TempFolder board_;
  test_support::TempFolder files_;
  std::string firmware_;
};

TEST_F(BoardFolderCommands, AChangeAFullDiskCannotTakeFailsTheCommandOnEitherFrontEnd) {
  for (const bool throughDevice : {false, true}) {
    SCOPED_TRACE(throughDevice ? "virtual-board" : "libusb stand-in");
    if (throughDevice) {
      onDevice();
    } else {
      onStandin();
    }
    const Flash erased(32768, 0xFF);
    ASSERT_TRUE(ReadBinary(board_.path() / "flash.bin") == erased);

    // Room for the EEPROM Chip Erase clears, none for the flash.
    const ToolRun flash = run({"flash", firmware_}, 4096, throughDevice);
    EXPECT_EQ(flash.status, 1) << flash.err;
    EXPECT_TRUE(HasLine(flash.err, notStored("Flash", "flash.bin"))) << flash.err;
    EXPECT_TRUE(HasLine(flash.err, "Flash: Fehler")) << flash.err;
    EXPECT_TRUE(ReadBinary(board_.path() / "flash.bin") == erased);

    // Not even room for the fuse file.
    const ToolRun fuses = run({"fuses", "intern8"}, 16, throughDevice);
    EXPECT_EQ(fuses.status, 1) << fuses.err;
    EXPECT_TRUE(HasLine(fuses.err, notStored("Fuses und Lock-Bits", "fuses.txt"))) << fuses.err;
    EXPECT_TRUE(HasLine(fuses.err, "Fuses: Interner Oszillator 8 MHz: Fehler")) << fuses.err;
    EXPECT_EQ(ReadText(board_.path() / "fuses.txt"), kFactoryFuses);

    // With room again, the same command stores what it programs.
    const ToolRun again = run({"flash", firmware_}, 0, throughDevice);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(HasLine(again.err, "Flash: ok")) << again.err;
    EXPECT_TRUE(ReadBinary(board_.path() / "flash.bin") == FirmwareImage());
    std::ofstream(board_.path() / "flash.bin", std::ios::binary | std::ios::trunc)
        << std::string(32768, '\xff');
  }
}

// What stands in the way of the stand-in's claim is said before the tool's
// own line about a chip another program holds, which libftdi1 leads it to.
TEST_F(BoardFolderCommands, OnTheStandinWhatKeepsTheClaimFromTheFolderIsSaid) {
  onStandin();
  struct Row {
    const char* name;
    std::string folder;
    std::string said;
  };
  const fs::path lockFolder = files_.path() / "planted";
  ASSERT_TRUE(fs::create_directory(lockFolder));
  ::chmod(lockFolder.c_str(), 0700);
  test_support::MakeOddFile(lockFolder / "board.lock", test_support::OddFile::kFifo);
  const Row rows[] = {
      {"relative", "board", "virtuelles Board: der Board-Ordner board ist kein absoluter Pfad"},
      {"relative, with an escape sequence", "bo\x1B[2Jard",
       "virtuelles Board: der Board-Ordner bo␛[2Jard ist kein absoluter Pfad"},
      {"a FIFO at board.lock", lockFolder.string(), (lockFolder / "board.lock").string()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::setenv("TORVIK_VIRTUAL_BOARD", row.folder.c_str(), 1);
    const ToolRun flash = run({"flash", firmware_}, 0, false);
    EXPECT_EQ(flash.status, 1) << flash.err;
    EXPECT_NE(flash.err.find(row.said), std::string::npos) << flash.err;
    EXPECT_EQ(flash.err.find('\x1B'), std::string::npos) << flash.err;
    EXPECT_TRUE(HasLine(flash.err, "Flash: Fehler")) << flash.err;
  }
  EXPECT_FALSE(fs::exists(fs::current_path() / "board"));
}

}  // namespace
