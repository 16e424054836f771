// Two board tools on one virtual board: a command holds the board from its
// first transfer to its last, so a second tool's command in between is
// turned away, once, and neither reports work it did not finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftdi/remote/remote_ftdi_driver.h"
#include "isp/flash_upload.h"
#include "isp/fuse_presets.h"
#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "isp/programmer.h"
#include "tests/support/command_recorder.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/served_board.h"
#include "tests/support/stepped_waits.h"
#include "tests/support/temp_folder.h"
#include "tests/support/view_fakes.h"

namespace {

// One board tool: its own driver (its own connections), window and state.
struct Tool {
  Tool(const std::filesystem::path& socket, isp::Waits& waits)
      : driver(notes, socket), programmer(driver, window, waits) {}
  test_support::RecordedNotes notes;
  ftdi::remote::RemoteFtdiDriver driver;
  test_support::CommandRecorder window;
  isp::Programmer programmer;
};

// Three pages of data, the last at 0x0100.
const char kThreePages[] =
    ":10000000000102030405060708090A0B0C0D0E0F78\n"
    ":10008000101112131415161718191A1B1C1D1E1FF8\n"
    ":10010000202122232425262728292A2B2C2D2E2F77\n"
    ":00000001FF\n";

TEST(TwoPrograms, AFuseCommandBetweenTwoPagesIsTurnedAwayAndTheUploadFinishes) {
  test_support::TempFolder runtime;
  test_support::TempFolder nvm;
  const auto socket = runtime.path() / "torvik" / "board.sock";
  test_support::ServedBoard device(socket, nvm.path());
  ASSERT_TRUE(device.listening()) << device.error();
  const std::uint8_t lowBefore = device.board().fuseLow();

  // One stepped clock for both tools, which the served board goes by.
  test_support::SteppedWaits waits;
  device.board().setWallClock(waits.wallClock());
  Tool uploader(socket, waits);
  Tool fuser(socket, waits);
  isp::HexTextReader reader(kThreePages);
  test_support::HexMemoryView listing;
  ASSERT_TRUE(isp::LoadHexLines(reader, uploader.programmer.image(), listing));

  test_support::UploadRecorder upload;
  bool fuseResult = true;
  bool tried = false;
  // Once, after the first page is written (the bar passes 1 again in the
  // read-back).
  upload.onPosition = [&](int position) {
    if (position != 1 || tried) return;
    tried = true;
    fuseResult = isp::WriteFuses(fuser.programmer, isp::kPresetInternal8MHz);
  };
  isp::ProgramFlash(uploader.programmer, upload);

  // The second tool was refused at its first open, with one box.
  EXPECT_FALSE(fuseResult);
  EXPECT_EQ(fuser.window.errorBoxes, std::vector<std::string>{"FT_Open - Device not opened..."});
  EXPECT_EQ(device.board().fuseLow(), lowBefore);
  // The upload never lost the board: all three pages are in the flash.
  EXPECT_EQ(upload.status(), "  ok  ");
  EXPECT_TRUE(uploader.window.errorBoxes.empty());
  const auto& flash = device.board().flash();
  for (int a = 0; a < 0x110; ++a) {
    const bool written = a < 0x10 || (a >= 0x80 && a < 0x90) || (a >= 0x100 && a < 0x110);
    const int expected = !written   ? 0xFF
                         : a < 0x10 ? a
                         : a < 0x90 ? 0x10 + (a - 0x80)
                                    : 0x20 + (a - 0x100);
    ASSERT_EQ(flash[a], expected) << "address " << a;
  }

  // Once the upload has let go, the second tool's command goes through.
  EXPECT_TRUE(isp::WriteFuses(fuser.programmer, isp::kPresetInternal8MHz));
  EXPECT_EQ(device.board().fuseLow(), 0xA4);
}

}  // namespace
