// torvik eeprom write's second pass, on the virtual board: wiring that loses
// bit 0 of a byte written above some pin rate makes the first pass (the
// clock-safe rate of an 8 MHz target) write wrongly; the read-back says so
// without a box, and the second pass (a new reset pulse, the window's waits,
// 38400) writes again what still differs. Wiring that loses it at every rate
// fails the command with the box for the first byte that differs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "isp/eeprom_image.h"
#include "isp/eeprom_upload.h"
#include "isp/eeprom_verify.h"
#include "tests/isp_flash/upload_test_support.h"

namespace {

using isp_test::TempFolder;
using isp_test::UploadRecorder;
using isp_test::UploadSession;

TEST(EepromSecondPass, MendsWhatTheFastRateWroteWronglyAndOnlyThat) {
  struct Case {
    std::uint32_t dropsAbove;
    bool mended;
  };
  for (const Case c : {Case{isp::kPageRate, true}, Case{1, false}}) {
    SCOPED_TRACE(c.dropsAbove);
    TempFolder folder;
    std::ofstream(folder.path() / "fuses.txt") << "low=0xA4\nhigh=0x99\n";  // 8 MHz
    vboard::VirtualBoard board(folder.path(),
                               vboard::BoardFaults{.dropsBitsAboveRate = c.dropsAbove});
    UploadSession session(board);
    // Eight bytes, four of them odd: those lose their bit 0 at the fast rate.
    isp::EepromImage image;
    for (int a = 0; a < 8; ++a) {
      image.bytes[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(0x40 + a);
      image.loaded.set(static_cast<std::size_t>(a));
    }
    UploadRecorder view;
    isp::EepromWriteCount count;
    isp::WriteEeprom(session.programmer(), image, view, isp::Pacing::kDatasheet, &count);

    const std::vector<std::string> texts{" lesen ",
                                         " ........",
                                         " prüfen ",
                                         " lesen ",
                                         " ........",
                                         " prüfen ",
                                         c.mended ? "  ok  " : " Fehler"};
    EXPECT_EQ(view.statusTexts, texts);
    // The first pass writes all eight; the second only the four odd ones.
    EXPECT_EQ(count.written, 12);
    if (c.mended) {
      for (int a = 0; a < 8; ++a) EXPECT_EQ(board.eeprom()[a], 0x40 + a) << "address " << a;
      EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(session.errorBoxes(),
                std::vector<std::string>{isp::EepromMismatchText(0x001, 0x40, 0x41)});
    }
    EXPECT_EQ(board.violations(), std::vector<std::string>{});
    EXPECT_TRUE(board.targetRunning());
  }
}

}  // namespace
