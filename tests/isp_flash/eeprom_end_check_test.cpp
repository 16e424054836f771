// The EEPROM's read out and verify alone (ReadOutEeprom, CheckEeprom) when
// the target leaves programming mode halfway: another program puts the
// FT232R back in its normal mode, and what is read after it is the undriven
// MISO line, 0xFF. The read would hand that back as the EEPROM, and the
// verify of a file that is 0xFF there would pass; the target's answers at
// the end tell, and the command fails with the box that says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "isp/eeprom_image.h"
#include "isp/eeprom_read_out.h"
#include "isp/eeprom_verify.h"
#include "isp/target_identity.h"
#include "tests/isp_flash/upload_test_support.h"

namespace {

using isp_test::TempFolder;
using isp_test::UploadRecorder;
using isp_test::UploadSession;

// 16 bytes of data, the rest erased.
std::vector<std::uint8_t> BoardEeprom() {
  std::vector<std::uint8_t> eeprom(isp::kEepromSize, 0xFF);
  for (int a = 0; a < 16; ++a)
    eeprom[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 9);
  return eeprom;
}

// The file: those 16 bytes, and 0xFF over the upper half.
isp::EepromImage FileImage(const std::vector<std::uint8_t>& eeprom) {
  isp::EepromImage image;
  for (int a = 0; a < 16; ++a) {
    image.bytes[static_cast<std::size_t>(a)] = eeprom[static_cast<std::size_t>(a)];
    image.loaded.set(static_cast<std::size_t>(a));
  }
  for (int a = 0x200; a < isp::kEepromSize; ++a) image.loaded.set(static_cast<std::size_t>(a));
  return image;
}

bool ReadOrVerify(bool readOut, UploadSession& session, UploadRecorder& view,
                  isp::EepromImage::Bytes& read) {
  if (readOut) return isp::ReadOutEeprom(session.programmer(), view, &read);
  isp::CheckEeprom(session.programmer(), FileImage(BoardEeprom()), view, isp::Pacing::kWindow);
  return view.status() == "  ok  ";
}

TEST(EepromEndCheck, ReadAndVerifyFailWhenTheTargetLeftProgrammingMode) {
  const std::vector<std::uint8_t> eeprom = BoardEeprom();
  for (const bool readOut : {true, false}) {
    SCOPED_TRACE(readOut ? "read" : "verify");
    TempFolder folder;
    std::ofstream(folder.path() / "eeprom.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(eeprom.data()),
               static_cast<std::streamsize>(eeprom.size()));
    // A clean run first: how many writes the command makes.
    int writes = 0;
    {
      vboard::VirtualBoard board(folder.path());
      UploadSession session(board);
      UploadRecorder view;
      isp::EepromImage::Bytes read{};
      ASSERT_TRUE(ReadOrVerify(readOut, session, view, read)) << view.status();
      if (readOut) {
        EXPECT_TRUE(std::equal(read.begin(), read.end(), eeprom.begin()));
      }
      writes = static_cast<int>(
          std::count_if(board.calls().begin(), board.calls().end(),
                        [](const vboard::ChipCall& call) { return call.name == "write"; }));
      ASSERT_GT(writes, 20);
    }

    vboard::VirtualBoard board(folder.path(), {.releasedAfterWrites = writes / 2});
    UploadSession session(board);
    UploadRecorder view;
    isp::EepromImage::Bytes read{};
    read.fill(0x5A);
    EXPECT_FALSE(ReadOrVerify(readOut, session, view, read));
    EXPECT_EQ(view.status(), " Fehler");
    const isp::TargetIdentity start{isp::kAtmega32Signature, {0xE1, 0x99, 0xFF}};
    const isp::TargetIdentity undriven{{0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    EXPECT_EQ(session.errorBoxes(),
              std::vector<std::string>{isp::TargetChangedText(undriven, start)});
    EXPECT_EQ(read[0], 0x5A) << "nothing is handed back";
    EXPECT_TRUE(board.targetRunning());
  }
}

}  // namespace
