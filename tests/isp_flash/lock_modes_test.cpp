// The lock mode the tool reads from LB2..1 against what the board model does
// with the same bits: the flash reads as 0xFF exactly when the tool refuses
// to read it, and the fuses stay as they were exactly when the tool counts
// the chip as locked against programming. LB2..1 = 01, none of the
// ATmega32's modes, is mode 3 on both sides.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "isp/atmega32.h"
#include "isp/fuse_presets.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/read_program_memory.h"
#include "isp/target_identity.h"
#include "tests/isp_flash/upload_test_support.h"

namespace {

using isp_test::TempFolder;
using isp_test::UploadSession;

constexpr std::uint8_t kFlashByte = 0x5A;

TEST(LockDecision, TheToolAndTheBoardModelReadEachLbPairAlike) {
  struct Case {
    std::uint8_t lock;
    bool readable;
    bool fusesWritable;
  };
  for (const Case& c : {Case{0xFF, true, true}, Case{0xFE, true, false}, Case{0xFC, false, false},
                        Case{0xFD, false, false}}) {
    SCOPED_TRACE(testing::Message() << "lock 0x" << std::hex << int(c.lock));
    EXPECT_EQ(!isp::ReadingLocked(c.lock), c.readable);
    EXPECT_EQ(!isp::ProgrammingLocked(c.lock), c.fusesWritable);

    TempFolder folder;
    isp_test::PresetBoardFlash(folder.path(), kFlashByte);
    std::ofstream(folder.path() / "fuses.txt") << "low=0xE1\nhigh=0x99\nlock=" << int(c.lock);
    vboard::VirtualBoard board(folder.path());
    UploadSession session(board);
    {
      const isp::CommandScope command(session.unit());
      const isp::ProgrammingSession programming(session.programmer());
      ASSERT_TRUE(programming.entered());
      EXPECT_EQ(isp::CheckReadableTarget(session.programmer()).has_value(), c.readable);
      // Read regardless: what the board model gives a chip in this mode.
      const std::vector<std::uint8_t> read =
          isp::ReadFlashBytes(session.link(), {0x0010, 0x0011}, isp::kSafeReadBackRate);
      const std::uint8_t expected = c.readable ? kFlashByte : 0xFF;
      EXPECT_EQ(read, (std::vector<std::uint8_t>{expected, expected}));
    }
    EXPECT_EQ(session.errorBoxes().size(), c.readable ? 0u : 1u);

    const isp::FuseWriteResult written =
        isp::WriteFusesAndCheck(session.programmer(), isp::kPresetInternal8MHz);
    EXPECT_EQ(written.ok, c.fusesWritable);
    EXPECT_EQ(written.differs, !c.fusesWritable);
    EXPECT_EQ(board.fuseLow(), c.fusesWritable ? 0xA4 : 0xE1);
    EXPECT_EQ(board.lockBits(), c.lock);
  }
}

}  // namespace
