// The ATmega32's memories beside the flash, through the serial programming
// instructions: the calibration bytes, the EEPROM (written, read back, kept
// or erased by Chip Erase as EESAVE says) and the lock bits with their modes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/virtualboard/board_host.h"

namespace vboard::test {
namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture keeps the board behind a pointer so that a test decides when it is powered up. The
// members depend on each other in declaration order: the host holds a reference to the board, and
// the board stores its files in the folder, so the reverse order of destruction takes the host
// down first.
class EepromLockTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE ends only this function, not the test that called it.
  void start() {
    board = std::make_unique<VirtualBoard>(folder.path());
    host = std::make_unique<BoardHost>(*board);
    ASSERT_TRUE(host->enterProgramming());
  }
  void writeEeprom(int address, std::uint8_t value) {
    // The address goes high byte first, so 0x155 is sent as 0x01, 0x55, with the value as the
    // fourth byte.
    host->instruction(0xC0, static_cast<std::uint8_t>(address >> 8),
                      static_cast<std::uint8_t>(address & 0xFF), value);
    host->clock.advanceMs(10);  // tWD_EEPROM is 9 ms
  }
  // The answer arrives while the fourth byte is shifted, hence index 3; the bytes before it carry
  // no data.
  std::uint8_t readEeprom(int address) {
    return host->instruction(0xA0, static_cast<std::uint8_t>(address >> 8),
                             static_cast<std::uint8_t>(address & 0xFF), 0x00)[3];
  }

  TempFolder folder;
  std::unique_ptr<VirtualBoard> board;
  std::unique_ptr<BoardHost> host;
};

TEST_F(EepromLockTest, CalibrationBytesAreTheFactoryValuesNotTheAddress) {
  start();
  // An echo of the preceding byte would return b itself, 0 to 3, and none of these values can be
  // confused with that.
  const std::uint8_t expected[] = {0xAE, 0xB0, 0xAD, 0xA9};  // 1, 2, 4, 8 MHz
  for (std::uint8_t b = 0; b < 4; ++b) {
    EXPECT_EQ(host->instruction(0x38, 0x00, b, 0x00)[3], expected[b]) << int(b);
  }
}

TEST_F(EepromLockTest, EepromBytesAreWrittenWholeReadBackAndKeptInEepromBin) {
  start();
  // 0x0F AND 0xF0 would leave 0x00, so reading back 0xF0 shows that the old value was erased.
  writeEeprom(0x000, 0x0F);
  writeEeprom(0x000, 0xF0);  // each write erases its byte first: no AND with the old one
  writeEeprom(0x155, 0x5A);
  writeEeprom(0x3FF, 0x00);
  EXPECT_EQ(readEeprom(0x000), 0xF0);
  EXPECT_EQ(readEeprom(0x155), 0x5A);
  EXPECT_EQ(readEeprom(0x3FF), 0x00);
  EXPECT_EQ(readEeprom(0x154), 0xFF);
  // Checked before the deliberately early write below. The streamed operand is evaluated only on
  // failure, so front() is not called on an empty list.
  EXPECT_TRUE(board->violations().empty()) << board->violations().front();

  // A write inside the 9 ms of the one before is ignored.
  host->instruction(0xC0, 0x00, 0x10, 0x11);
  // 8 ms is short of the 9 ms, so address 0x011 must stay at 0xFF while 0x010 holds 0x11.
  host->clock.advanceMs(8);
  host->instruction(0xC0, 0x00, 0x11, 0x22);
  host->clock.advanceMs(10);
  EXPECT_EQ(readEeprom(0x010), 0x11);
  EXPECT_EQ(readEeprom(0x011), 0xFF);

  // The board is still alive here, so the file must have been stored by the writes themselves and
  // not at destruction.
  const std::string file = ReadFile(folder.path() / "eeprom.bin");
  ASSERT_EQ(file.size(), 1024u);
  // char may be signed, and 0xF0 would then compare as a negative number without the cast.
  EXPECT_EQ(static_cast<std::uint8_t>(file[0x000]), 0xF0);
  EXPECT_EQ(static_cast<std::uint8_t>(file[0x155]), 0x5A);
  EXPECT_EQ(static_cast<std::uint8_t>(file[0x3FF]), 0x00);
  EXPECT_EQ(static_cast<std::uint8_t>(file[0x011]), 0xFF);
}

TEST(EepromChipErase, ErasesTheEepromUnlessEesaveIsProgrammed) {
  struct Case {
    std::uint8_t high;
    bool kept;
  };
  // EESAVE is bit 3 of the high fuse and programmed means 0: 0xD1 and 0xD7 have it clear, 0x99 and
  // 0xDF have it set. SPIEN (bit 5) is clear in all four, so programming mode can be entered.
  for (const Case c : {Case{0x99, false}, Case{0xD1, true}, Case{0xDF, false}, Case{0xD7, true}}) {
    SCOPED_TRACE(testing::Message() << "high fuse 0x" << std::hex << int(c.high));
    TempFolder folder;
    // Written before the board is constructed, which reads it. Without std::hex the high fuse goes
    // out in decimal, 0xD1 as 209.
    std::ofstream(folder.path() / "fuses.txt") << "low=0xE1\nhigh=" << int(c.high) << "\n";
    VirtualBoard board(folder.path());
    BoardHost host(board);
    ASSERT_TRUE(host.enterProgramming());
    host.instruction(0xC0, 0x02, 0x00, 0x3C);
    host.clock.advanceMs(10);
    // Zeros in flash make the 0xFF after Chip Erase meaningful.
    host.writePage(0, std::array<std::uint8_t, 128>{});
    host.clock.advanceMs(10);
    host.instruction(0xAC, 0x80, 0x00, 0x00);
    host.clock.advanceMs(10);
    EXPECT_EQ(board.flash()[0], 0xFF);
    EXPECT_EQ(host.instruction(0xA0, 0x02, 0x00, 0x00)[3], c.kept ? 0x3C : 0xFF);
    EXPECT_EQ(static_cast<std::uint8_t>(ReadFile(folder.path() / "eeprom.bin")[0x200]),
              c.kept ? 0x3C : 0xFF);
    EXPECT_TRUE(board.violations().empty()) << board.violations().front();
  }
}

// Mode 1 (LB 11) locks nothing; mode 2 (10) refuses flash, EEPROM and fuse
// writes; mode 3 (00) also reads flash and EEPROM as 0xFF. Signature and lock
// bits stay readable, and only Chip Erase unlocks.
TEST(LockModes, WritesAndReadsAsTheModeAllows) {
  struct Case {
    std::uint8_t lock;
    bool writes;
    bool reads;
  };
  // 0xCC has the same two low bits as 0xFC, 00, so it is mode 3 as well, with further lock bits
  // programmed.
  for (const Case c : {Case{0xFF, true, true}, Case{0xFE, false, true}, Case{0xFC, false, false},
                       Case{0xCC, false, false}}) {
    SCOPED_TRACE(testing::Message() << "lock 0x" << std::hex << int(c.lock));
    TempFolder folder;
    VirtualBoard board(folder.path());
    BoardHost host(board);
    ASSERT_TRUE(host.enterProgramming());
    std::array<std::uint8_t, 128> page;
    page.fill(0x77);
    host.writePage(1, page);
    host.clock.advanceMs(10);
    host.instruction(0xC0, 0x00, 0x05, 0x55);
    host.clock.advanceMs(10);

    host.instruction(0xAC, 0xE0, 0x00, c.lock);
    host.clock.advanceMs(10);
    host.instruction(0xAC, 0xE0, 0x00, 0xFF);  // unprogramming a lock bit does nothing
    host.clock.advanceMs(10);
    EXPECT_EQ(host.instruction(0x58, 0x00, 0x00, 0x00)[3], c.lock);
    EXPECT_EQ(board.lockBits(), c.lock);

    // 0x11 only clears bits of 0x77, so the page needs no erase in between to end up as 0x11.
    page.fill(0x11);
    host.writePage(1, page);
    host.clock.advanceMs(10);
    host.instruction(0xC0, 0x00, 0x06, 0x66);
    host.clock.advanceMs(10);
    host.instruction(0xAC, 0xA0, 0xA4, 0xA4);
    host.clock.advanceMs(10);
    // These look into the board's memory directly, so a mode that blocks reads cannot hide whether
    // a write got through.
    EXPECT_EQ(board.flash()[128], c.writes ? 0x11 : 0x77);
    EXPECT_EQ(board.eeprom()[6], c.writes ? 0x66 : 0xFF);
    EXPECT_EQ(board.fuseLow(), c.writes ? 0xA4 : 0xE1);

    EXPECT_EQ(host.readFlashByte(128), c.reads ? board.flash()[128] : 0xFF);
    // Address 5 was written before locking and holds 0x55 in every mode; only the read permission
    // decides.
    EXPECT_EQ(host.instruction(0xA0, 0x00, 0x05, 0x00)[3], c.reads ? 0x55 : 0xFF);
    EXPECT_EQ(host.instruction(0x30, 0x00, 0x01, 0x00)[3], 0x95);
    EXPECT_EQ(host.instruction(0x58, 0x08, 0x00, 0x00)[3], 0x99);

    host.instruction(0xAC, 0x80, 0x00, 0x00);
    host.clock.advanceMs(10);
    EXPECT_EQ(host.instruction(0x58, 0x00, 0x00, 0x00)[3], 0xFF);
    // The default high fuse 0x99 lets Chip Erase clear the EEPROM too, so 0x66 can only come from
    // this new write, even in the row that was never locked.
    host.instruction(0xC0, 0x00, 0x06, 0x66);
    host.clock.advanceMs(10);
    EXPECT_EQ(host.instruction(0xA0, 0x00, 0x06, 0x00)[3], 0x66);
  }
}

}  // namespace
}  // namespace vboard::test
