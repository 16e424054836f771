// torvik eeprom write's sequence through Debian's libftdi1 onto the emulated
// FT232R that keeps a real chip's time (TORVIK_USB_TIMING=chip), with the
// program's own clock: at either pin pace an FT232R may have, and on one
// whose states last unevenly, on an 8 MHz and a factory 1 MHz target, every
// byte waits out tWD_EEPROM (a wait too
// short would show as an instruction the busy target ignored), only the
// bytes that differ are written, and everything the image sets reads back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "isp/eeprom_upload.h"
#include "shell/common/serva_waits.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/support/programmer_session.h"
#include "tests/support/view_fakes.h"
#include "tests/usb/emulated_chip.h"

namespace {

TEST(EepromOnTimedChip, WritesOnlyTheBytesThatDifferAtEitherPaceAndOnAJitteringChip) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  struct Pace {
    int pinBytesPerRateUnit;
    const char* setting;  // TORVIK_USB_PACE, none when null
  };
  // An 8 MHz target, whose clock takes 125,000, and a factory 1 MHz one,
  // whose clock at pace 16 takes no more than 15,625: both in one pass.
  for (const char* fuses : {"low=0xA4\nhigh=0x99\n", "low=0xE1\nhigh=0x99\n"})
    for (const Pace pace :
         {Pace{ftdi::kMeasuredPinPace, nullptr}, Pace{ftdi::kNominalPinPace, nullptr},
          Pace{ftdi::kMeasuredPinPace, "jitter:20270103"}}) {
      SCOPED_TRACE(fuses);
      SCOPED_TRACE(pace.setting != nullptr ? pace.setting
                                           : std::to_string(pace.pinBytesPerRateUnit));
      ::setenv("TORVIK_USB_TIMING", "chip", 1);
      if (pace.setting != nullptr) ::setenv("TORVIK_USB_PACE", pace.setting, 1);
      usb_test::EmulatedChips bus(
          {"VB000001"}, vboard::BoardFaults{.pinBytesPerRateUnit = pace.pinBytesPerRateUnit},
          fuses);
      ::unsetenv("TORVIK_USB_TIMING");
      ::unsetenv("TORVIK_USB_PACE");
      ASSERT_TRUE(bus.chip().chipTimeKept());
      shell::ServaWaits programWaits;
      test_support::ProgrammerSession session(programWaits);

      // 64 bytes from 0x100, every fourth 0xFF, which the erased EEPROM holds.
      isp::EepromImage image;
      for (int a = 0x100; a < 0x140; ++a) {
        image.bytes[a] = a % 4 == 3 ? 0xFF : static_cast<std::uint8_t>(a * 7 + 1);
        image.loaded.set(a);
      }
      test_support::UploadRecorder view;
      isp::EepromWriteCount count;
      isp::WriteEeprom(session.programmer(), image, view, isp::Pacing::kDatasheet, &count);

      EXPECT_EQ(view.statusTexts,
                (std::vector<std::string>{" lesen ", " ........", " prüfen ", "  ok  "}));
      EXPECT_EQ(bus.board().violations(), std::vector<std::string>{});
      EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
      EXPECT_EQ(count.written, 48);
      EXPECT_EQ(count.unchanged, 16);
      int writes = 0;
      for (const auto& instruction : isp_test::DecodedInstructions(bus.board())) {
        if (instruction.at(0) == 0xC0) ++writes;
      }
      EXPECT_EQ(writes, 48);
      const auto& eeprom = bus.board().eeprom();
      for (int a = 0; a < 1024; ++a) {
        ASSERT_EQ(eeprom[a], image.loaded.test(a) ? image.bytes[a] : 0xFF) << "address " << a;
      }
      EXPECT_TRUE(bus.board().targetRunning());
    }
}

}  // namespace
