// A whole 32 KB upload of the toolchain's HEX file onto the virtual board.
// It paces several seconds by design, so it is the only test here and runs
// in an executable of its own, beside the others.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isp/flash_page.h"
#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "tests/isp_flash/upload_test_support.h"

namespace {

using isp_test::BoardFlashBytes;
using isp_test::DecodedInstructions;
using isp_test::TempFolder;
using isp_test::UploadRecorder;
using isp_test::UploadSession;
using Instruction = std::vector<std::uint8_t>;

TEST(FullUpload, FlashEqualsSrecCatsImageOfTheFileByteForByte) {
  const std::string dir = HEX_FIXTURE_DIR;
  std::ifstream in(dir + "/blink_with_boot.ref.bin", std::ios::binary);
  const std::vector<std::uint8_t> reference{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(isp::kFlashSize));

  TempFolder folder;
  isp_test::PresetBoardFlash(folder.path(), 0x00);
  vboard::VirtualBoard board(folder.path());
  UploadSession session(board);
  isp_test::HexMemoryView loader;
  loader.dialogAnswer = dir + "/blink_with_boot.hex";
  ASSERT_TRUE(isp::LoadHexFile(session.image(), loader));
  ASSERT_EQ(session.image().highestAddress, 0x7FFF);

  UploadRecorder view;
  isp::ProgramFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" ........", " prüfen ", "  ok  "}));
  EXPECT_EQ(view.maxima, (std::vector<int>{256, 256}));  // the upload, then the verify
  ASSERT_EQ(view.positions.size(), 2u * 257u);
  EXPECT_EQ(view.positions[255], 256);
  EXPECT_EQ(view.positions[256], 0);
  EXPECT_EQ(view.positions[2 * 257 - 2], 256);
  EXPECT_EQ(view.positions.back(), 0);
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{});

  const auto flash = BoardFlashBytes(board);
  for (int a = 0; a < isp::kFlashSize; ++a) {
    ASSERT_EQ(flash[a], reference[a]) << "address " << a;
  }

  // Enable, signature, erase, then 129 instructions per page, the page write
  // last, for every page the file does not leave blank; then the low fuse and
  // one read per byte the file set.
  int blank = 0;
  for (int p = 0; p < 256; ++p) blank += isp::PageIsBlank(session.image(), p) ? 1 : 0;
  const auto instructions = DecodedInstructions(board);
  ASSERT_EQ(instructions.size(), 5u + (256u - blank) * 129u + 1u + session.image().loaded.count());
  std::vector<Instruction> pageWrites;
  for (const auto& i : instructions) {
    if (i[0] == 0x4C) pageWrites.push_back(i);
  }
  ASSERT_EQ(pageWrites.size(), 256u - blank);
  std::vector<Instruction> expectedWrites;
  for (int p = 0; p < 256; ++p) {
    if (isp::PageIsBlank(session.image(), p)) continue;
    const auto write = isp::WritePageInstruction(p);
    expectedWrites.emplace_back(write.begin(), write.end());
  }
  EXPECT_EQ(pageWrites, expectedWrites);
  EXPECT_EQ(pageWrites.back(), (Instruction{0x4C, 0x3F, 0xC0, 0x00}));
  EXPECT_TRUE(board.targetRunning());
}

}  // namespace
