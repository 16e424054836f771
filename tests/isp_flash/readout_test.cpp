// The commands that only read the target: the verify alone (CheckFlash) and
// the whole flash read out (ReadOutFlash). Judged by what the virtual board
// decoded (never a write, never an erase), by the bytes that came back and
// by what the window was shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/read_out_command.h"
#include "isp/target_identity.h"
#include "isp/verify_command.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"

namespace {

using isp_test::DataRecord;
using isp_test::kEndRecord;
using isp_test::TempFolder;
using isp_test::UploadRecorder;
using isp_test::UploadSession;

// A flash whose every byte differs from its neighbours and from 0xFF in most
// places, with an erased tail, so a read that shifts, repeats or drops a
// byte shows up.
std::vector<std::uint8_t> PatternFlash() {
  std::vector<std::uint8_t> flash(vboard::kFlashBytes, 0xFF);
  for (int a = 0; a < 0x7000; ++a)
    flash[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
  return flash;
}

void WriteBoardFlash(const std::filesystem::path& folder, const std::vector<std::uint8_t>& flash) {
  std::ofstream(folder / "flash.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(flash.data()),
             static_cast<std::streamsize>(flash.size()));
}

// Nothing but Programming Enable, Read Signature, Read fuse low and high,
// Read Lock bits and Read Program Memory.
void ExpectOnlyReads(const vboard::VirtualBoard& board) {
  for (const auto& instruction : board.instructions()) {
    const std::uint8_t op = instruction.bytes[0];
    const bool enable = op == 0xAC && instruction.bytes[1] == 0x53;
    const bool fuseOrLock = op == 0x58 && (instruction.bytes[1] & ~0x08) == 0x00;
    EXPECT_TRUE(enable || fuseOrLock || op == 0x30 || op == 0x50 || op == 0x20 || op == 0x28)
        << "instruction " << int(op) << " " << int(instruction.bytes[1]);
  }
  EXPECT_EQ(board.violations(), std::vector<std::string>{});
}

const std::string kFile = DataRecord(0x0100, {0x01, 0x02, 0x03, 0x04}) + "\n" +
                          DataRecord(0x0880, {0xAA, 0xFF, 0x55}) + "\n" + kEndRecord + "\n";

struct CheckCase {
  const char* name;
  int changedAddress;  // -1: the board holds the file as it is
  vboard::BoardFaults faults;
  std::vector<std::string> statusTexts;
  std::vector<std::string> boxes;
};

class CheckFlashOnBoard : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckFlashOnBoard, ComparesWithoutWriting) {
  const CheckCase& c = GetParam();
  TempFolder folder;
  std::vector<std::uint8_t> flash(vboard::kFlashBytes, 0xFF);
  for (int k = 0; k < 4; ++k)
    flash[0x0100 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + 1);
  flash[0x0880] = 0xAA;
  flash[0x0882] = 0x55;
  if (c.changedAddress >= 0) flash[static_cast<std::size_t>(c.changedAddress)] ^= 0x10;
  WriteBoardFlash(folder.path(), flash);
  vboard::VirtualBoard board(folder.path(), c.faults);
  UploadSession session(board);
  session.loadHexText(kFile);

  UploadRecorder view;
  isp::CheckFlash(session.programmer(), view);

  EXPECT_EQ(view.statusTexts, c.statusTexts);
  EXPECT_EQ(session.errorBoxes(), c.boxes);
  ExpectOnlyReads(board);
  EXPECT_EQ(isp_test::BoardFlashBytes(board), flash) << "the flash is left as it was";
  if (!c.faults.noBoard) {
    EXPECT_TRUE(board.targetRunning()) << "the target runs again afterwards";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckFlashOnBoard,
    testing::Values(
        CheckCase{"TheFileIsOnTheBoard", -1, {}, {" prüfen ", "  ok  "}, {}},
        // A 0xFF byte of the file is compared too, not taken for "anything".
        CheckCase{"AnFfByteOfTheFileDiffers",
                  0x0881,
                  {},
                  {" prüfen ", " Fehler"},
                  {"Prüfen: Adresse 0x0881 enthält 0xEF statt 0xFF"}},
        CheckCase{"ALaterPageDiffers",
                  0x0882,
                  {},
                  {" prüfen ", " Fehler"},
                  {"Prüfen: Adresse 0x0882 enthält 0x45 statt 0x55"}},
        CheckCase{"AnotherChip",
                  -1,
                  {.signature = {0x1E, 0x95, 0x0F}},
                  {" Fehler"},
                  {"Signatur 1E 95 0F ist kein ATmega32"}},
        CheckCase{
            "NoBoard", -1, {.noBoard = true}, {" Fehler"}, {"FT_Open - Device not found..."}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(ReadOutFlash, BringsBackEveryByteOfTheFlash) {
  TempFolder folder;
  const std::vector<std::uint8_t> flash = PatternFlash();
  WriteBoardFlash(folder.path(), flash);
  vboard::VirtualBoard board(folder.path());
  UploadSession session(board);

  UploadRecorder view;
  isp::FlashBytes read{};
  ASSERT_TRUE(isp::ReadOutFlash(session.programmer(), view, &read));

  EXPECT_TRUE(std::vector<std::uint8_t>(read.begin(), read.end()) == flash);
  EXPECT_EQ(view.statusTexts, (std::vector<std::string>{" lesen ", "  ok  "}));
  EXPECT_EQ(view.maxima, std::vector<int>{256});
  ASSERT_FALSE(view.positions.empty());
  EXPECT_EQ(view.positions.back(), 256);
  EXPECT_TRUE(session.errorBoxes().empty());
  ExpectOnlyReads(board);
  EXPECT_TRUE(board.targetRunning());
}

TEST(ReadOutFlash, AnotherChipIsNotRead) {
  TempFolder folder;
  vboard::VirtualBoard board(folder.path(), {.signature = {0x1E, 0x94, 0x03}});
  UploadSession session(board);
  UploadRecorder view;
  isp::FlashBytes read{};
  read.fill(0x5A);

  EXPECT_FALSE(isp::ReadOutFlash(session.programmer(), view, &read));

  EXPECT_EQ(view.statusTexts, std::vector<std::string>{" Fehler"});
  EXPECT_EQ(session.errorBoxes(), std::vector<std::string>{"Signatur 1E 94 03 ist kein ATmega32"});
  for (const auto& instruction : board.instructions()) EXPECT_NE(instruction.bytes[0], 0x20);
  EXPECT_EQ(read[0], 0x5A) << "nothing is handed back from a failed read";
}

TEST(ReadOutFlash, ABoardLostMidwayFailsWithOneBox) {
  TempFolder folder;
  // Programming mode takes some twenty transfers; the pages take one each.
  vboard::VirtualBoard board(folder.path(), {.unplugAfterTransfers = 40});
  UploadSession session(board);
  UploadRecorder view;
  isp::FlashBytes read{};

  EXPECT_FALSE(isp::ReadOutFlash(session.programmer(), view, &read));

  EXPECT_EQ(view.status(), " Fehler");
  ASSERT_EQ(session.errorBoxes().size(), 1u);
  EXPECT_EQ(session.errorBoxes().front().rfind("FT_", 0), 0u) << session.errorBoxes().front();
  ASSERT_FALSE(view.positions.empty());
  EXPECT_LT(view.positions.back(), 256);
}

bool ReadsFlash(const vboard::VirtualBoard& board) {
  for (const auto& instruction : board.instructions()) {
    if (instruction.bytes[0] == 0x20 || instruction.bytes[0] == 0x28) return true;
  }
  return false;
}

// Mode 2 still lets the flash be read; mode 3 (and LB2 alone) reads only
// 0xFF, so the read and the verify refuse the chip with a box before a page
// is read. The upload's Chip Erase unlocks it, and then it reads again.
TEST(LockedChip, ReadAndVerifyRefuseModeThreeAndAnUploadUnlocksIt) {
  struct Case {
    std::uint8_t lock;
    bool readable;
  };
  for (const Case c : {Case{0xFE, true}, Case{0xFC, false}, Case{0xFD, false}}) {
    SCOPED_TRACE(testing::Message() << "lock 0x" << std::hex << int(c.lock));
    TempFolder folder;
    WriteBoardFlash(folder.path(), PatternFlash());
    std::ofstream(folder.path() / "fuses.txt") << "low=0xE1\nhigh=0x99\nlock=" << int(c.lock);
    vboard::VirtualBoard board(folder.path());
    UploadSession session(board);
    session.loadHexText(kFile);
    char box[160];
    std::snprintf(box, sizeof box,
                  "Lock-Bits 0x%02X: der Chip ist gegen Auslesen gesperrt (Modus 3), der Flash "
                  "liest sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf",
                  c.lock);
    const std::vector<std::string> boxes =
        c.readable ? std::vector<std::string>{} : std::vector<std::string>{box, box};

    UploadRecorder readView;
    isp::FlashBytes read{};
    EXPECT_EQ(isp::ReadOutFlash(session.programmer(), readView, &read), c.readable);
    EXPECT_EQ(readView.status(), c.readable ? "  ok  " : " Fehler");
    UploadRecorder checkView;
    isp::CheckFlash(session.programmer(), checkView);
    EXPECT_EQ(checkView.status(), " Fehler") << "the pattern is not the file";
    EXPECT_EQ(session.errorBoxes().size(), c.readable ? 1u : 2u);
    if (!c.readable) {
      EXPECT_EQ(session.errorBoxes(), boxes);
      EXPECT_FALSE(ReadsFlash(board));
    }
    ExpectOnlyReads(board);
    EXPECT_EQ(board.lockBits(), c.lock);

    const std::size_t boxesBefore = session.errorBoxes().size();
    UploadRecorder upload;
    isp::ProgramFlash(session.programmer(), upload);
    EXPECT_EQ(upload.status(), "  ok  ");
    EXPECT_EQ(board.lockBits(), 0xFF);
    UploadRecorder again;
    isp::CheckFlash(session.programmer(), again);
    EXPECT_EQ(again.status(), "  ok  ");
    EXPECT_EQ(session.errorBoxes().size(), boxesBefore) << session.errorBoxes().back();
  }
}

}  // namespace

// `torvik read` (the whole flash into `read`) or `torvik verify` (the
// session's image) on the session's board.
void RunReadOrVerify(bool readOut, UploadSession& session, UploadRecorder& view,
                     isp::FlashBytes& read) {
  if (readOut) {
    isp::ReadOutFlash(session.programmer(), view, &read);
  } else {
    isp::CheckFlash(session.programmer(), view);
  }
}

// Halfway through, another program puts the FT232R back in its normal mode:
// the target leaves programming mode, and what is read after it is the
// undriven MISO line, 0xFF. The read would save that as the flash and the
// verify of a file that is 0xFF there would pass; the target's answers at
// the end tell, and the command fails with a box that says why.
TEST(TargetLeftProgrammingMode, ReadAndVerifyFailInsteadOfReportingWhatTheLineGave) {
  // Page 0 as the board holds it, then 16 pages of 0xFF, as erased.
  const std::vector<std::uint8_t> flash = PatternFlash();
  std::string file =
      DataRecord(0x0000, std::vector<std::uint8_t>(flash.begin(), flash.begin() + 16));
  for (int a = 0x7000; a < 0x7800; a += 16) {
    file += "\n" + DataRecord(static_cast<std::uint16_t>(a), std::vector<std::uint8_t>(16, 0xFF));
  }
  file += "\n" + kEndRecord + "\n";
  for (const bool readOut : {true, false}) {
    SCOPED_TRACE(readOut ? "read" : "verify");
    TempFolder folder;
    WriteBoardFlash(folder.path(), flash);
    // A clean run first: how many writes the command makes.
    int writes = 0;
    {
      vboard::VirtualBoard board(folder.path());
      UploadSession session(board);
      if (!readOut) session.loadHexText(file);
      UploadRecorder view;
      isp::FlashBytes read{};
      RunReadOrVerify(readOut, session, view, read);
      ASSERT_EQ(view.status(), "  ok  ");
      writes = static_cast<int>(
          std::count_if(board.calls().begin(), board.calls().end(),
                        [](const vboard::ChipCall& call) { return call.name == "write"; }));
      ASSERT_GT(writes, 100);
    }

    vboard::VirtualBoard board(folder.path(), {.releasedAfterWrites = writes / 2});
    UploadSession session(board);
    if (!readOut) session.loadHexText(file);
    UploadRecorder view;
    isp::FlashBytes read{};
    read.fill(0x5A);
    RunReadOrVerify(readOut, session, view, read);

    EXPECT_EQ(view.statusTexts,
              (std::vector<std::string>{readOut ? " lesen " : " prüfen ", " Fehler"}));
    const isp::TargetIdentity start{isp::kAtmega32Signature, {0xE1, 0x99, 0xFF}};
    const isp::TargetIdentity undriven{{0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    EXPECT_EQ(session.errorBoxes(),
              std::vector<std::string>{isp::TargetChangedText(undriven, start)});
    EXPECT_EQ(read[0], 0x5A) << "nothing is handed back";
    EXPECT_TRUE(isp_test::BoardFlashBytes(board) == flash) << "nothing written";
    EXPECT_TRUE(board.targetRunning());
  }
}
