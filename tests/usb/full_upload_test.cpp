// The toolchain's 32 KB HEX file uploaded with TORVIK_FTDI=libftdi onto the
// emulated FT232R: the flash equals srec_cat's image of the file, the target
// saw no timing violation, and all its transfers shared one claim of the chip.
// The upload's waits are stepped over, the board told that they passed. The
// boot loader alone then goes to a chip that keeps a real FT232R's time
// (TORVIK_USB_TIMING=chip) with the program's own clock, a few seconds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isp/flash_page.h"
#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "shell/common/serva_waits.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/support/programmer_session.h"
#include "tests/support/view_fakes.h"
#include "tests/usb/emulated_chip.h"

namespace {

TEST(FullUploadThroughLibftdi, FlashEqualsSrecCatsImageWithOneClaimOfTheChip) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  const std::string dir = HEX_FIXTURE_DIR;
  std::ifstream in(dir + "/blink_with_boot.ref.bin", std::ios::binary);
  const std::vector<std::uint8_t> reference{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(isp::kFlashSize));

  usb_test::EmulatedChips bus;
  test_support::ProgrammerSession session;
  bus.board().setWallClock(session.waits().wallClock());
  test_support::HexMemoryView loader;
  loader.dialogAnswer = dir + "/blink_with_boot.hex";
  ASSERT_TRUE(isp::LoadHexFile(session.image(), loader));

  test_support::UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", "  ok  "}));
  EXPECT_EQ(bus.board().violations(), std::vector<std::string>{});
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
  const auto flash = isp_test::BoardFlashBytes(bus.board());
  for (int a = 0; a < isp::kFlashSize; ++a) {
    ASSERT_EQ(flash[a], reference[a]) << "address " << a;
  }
  // Enable, signature, erase, a page load and write for every page the file
  // does not leave blank, then the low fuse and one read per byte the file set.
  int blank = 0;
  for (int p = 0; p < 256; ++p) blank += isp::PageIsBlank(session.image(), p) ? 1 : 0;
  EXPECT_EQ(isp_test::DecodedInstructions(bus.board()).size(),
            5u + (256u - blank) * 129u + 1u + session.image().loaded.count());
  EXPECT_TRUE(bus.board().targetRunning());
  EXPECT_TRUE(bus.chip().kernelDriverBound());
  EXPECT_EQ(bus.chip().kernelDetaches(), 1);
  EXPECT_EQ(bus.chip().kernelAttaches(), 1);
}

struct TimedPace {
  const char* caption;
  const char* setting;  // TORVIK_USB_PACE, or unset
  const char* fuses;    // the board folder's fuses.txt, or the factory's
};

// With the chip's time kept the board model's own clock is the bus's: a
// host that clocked too fast or waited too little would show up as a
// violation here, as on the bench. Also on a chip whose pin states last
// anywhere from 1/16 of the baud period to a whole one, as FTDI's errata
// describe: the tool never relies on a state lasting longer than the
// shortest. (The page writes' rate is the one exception the README names:
// a factory-fused 1 MHz target misses SCK edges at the nominal pace, so the
// uneven chip gets the board's 8 MHz.)
class UploadOnTimedChip : public ::testing::TestWithParam<TimedPace> {};

TEST_P(UploadOnTimedChip, TheBootLoaderReachesTheFlashWithoutAViolation) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  ::setenv("TORVIK_USB_TIMING", "chip", 1);
  if (GetParam().setting != nullptr) ::setenv("TORVIK_USB_PACE", GetParam().setting, 1);
  usb_test::EmulatedChips bus;
  ::unsetenv("TORVIK_USB_TIMING");
  ::unsetenv("TORVIK_USB_PACE");
  ASSERT_TRUE(bus.chip().chipTimeKept());
  // The claim reads the folder again.
  if (GetParam().fuses != nullptr) {
    std::ofstream(bus.board().nvmFolder() / "fuses.txt") << GetParam().fuses;
  }
  // The chip's time is the wall time here: the waits must really pass.
  shell::ServaWaits programWaits;
  test_support::ProgrammerSession session(programWaits);
  isp::FlashImage& image = session.image();
  constexpr int kBootLoader = 0x7800;
  for (int a = kBootLoader; a < isp::kFlashSize; ++a) {
    image.bytes[a] = static_cast<std::uint8_t>(a * 29 + 3);
    image.loaded.set(a);
  }
  image.highestAddress = isp::kFlashSize - 1;

  test_support::UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", "  ok  "}));
  EXPECT_EQ(bus.board().violations(), std::vector<std::string>{});
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
  const auto flash = isp_test::BoardFlashBytes(bus.board());
  for (int a = 0; a < isp::kFlashSize; ++a) {
    ASSERT_EQ(flash[a], a < kBootLoader ? 0xFF : image.bytes[a]) << "address " << a;
  }
  EXPECT_TRUE(bus.board().targetRunning());
}

INSTANTIATE_TEST_SUITE_P(Paces, UploadOnTimedChip,
                         ::testing::Values(TimedPace{"MeasuredPace", nullptr, nullptr},
                                           TimedPace{"JitteringPace", "jitter:20270103",
                                                     "low=0xA4\nhigh=0x99\n"}),
                         [](const auto& info) { return std::string(info.param.caption); });

// The command line's upload on a chip that keeps its time, at both paces a
// real FT232R may have: pages at the 8 MHz target's clock rate, each given
// tWD_FLASH once it has left the host plus what the chip's FIFO still held.
// A wait too short for the slower pace, or a rate too fast for the faster,
// shows up as a violation.
TEST(CommandLineUploadOnTimedChip, WritesTheBootLoaderAtEitherPaceAndOnAJitteringChip) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  struct Pace {
    int pinBytesPerRateUnit;
    const char* setting;  // TORVIK_USB_PACE, none when null
  };
  for (const Pace pace :
       {Pace{ftdi::kMeasuredPinPace, nullptr}, Pace{ftdi::kNominalPinPace, nullptr},
        Pace{ftdi::kMeasuredPinPace, "jitter:20270103"}}) {
    SCOPED_TRACE(pace.setting != nullptr ? pace.setting : std::to_string(pace.pinBytesPerRateUnit));
    ::setenv("TORVIK_USB_TIMING", "chip", 1);
    if (pace.setting != nullptr) ::setenv("TORVIK_USB_PACE", pace.setting, 1);
    usb_test::EmulatedChips bus(
        {"VB000001"}, vboard::BoardFaults{.pinBytesPerRateUnit = pace.pinBytesPerRateUnit},
        "low=0xA4\nhigh=0x99\n");
    ::unsetenv("TORVIK_USB_TIMING");
    ::unsetenv("TORVIK_USB_PACE");
    ASSERT_TRUE(bus.chip().chipTimeKept());
    shell::ServaWaits programWaits;
    test_support::ProgrammerSession session(programWaits);
    isp::FlashImage& image = session.image();
    constexpr int kBootLoader = 0x7800;
    for (int a = kBootLoader; a < isp::kFlashSize; ++a) {
      image.bytes[a] = static_cast<std::uint8_t>(a * 29 + 3);
      image.loaded.set(a);
    }
    image.highestAddress = isp::kFlashSize - 1;

    test_support::UploadRecorder view;
    isp::ProgramFlash(session.programmer(), view, isp::Pacing::kDatasheet);

    EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", "  ok  "}));
    EXPECT_EQ(bus.board().violations(), std::vector<std::string>{});
    EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
    const auto flash = isp_test::BoardFlashBytes(bus.board());
    for (int a = 0; a < isp::kFlashSize; ++a) {
      ASSERT_EQ(flash[a], a < kBootLoader ? 0xFF : image.bytes[a]) << "address " << a;
    }
    std::size_t fastStates = 0;
    for (const auto& write : bus.board().pinWrites()) {
      if (write.mode == ftdi::kBitModeAsyncBang && write.rate > isp::kPageRate) ++fastStates;
    }
    EXPECT_EQ(fastStates, 16u * isp::kPagePinStates);
    EXPECT_TRUE(bus.board().targetRunning());
  }
}

}  // namespace
