// fuses with values and lock through Debian's libftdi1 on the emulated
// FT232R, run by `RunTorvik`, the very function main calls: a refused value
// leaves the chip alone, a forced one is written and read back, and the lock
// modes are what `read` and `flash` then meet on the emulated ATmega32.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/torvik_program.h"
#include "tests/isp_flash/upload_test_support.h"
#include "tests/isp_hex/hex_record_text.h"
#include "tests/support/temp_folder.h"
#include "tests/usb/emulated_chip.h"

namespace {

struct ToolRun {
  int status;
  std::string err;
};

ToolRun Torvik(std::vector<std::string> args) {
  ::setenv("TORVIK_FTDI", "libftdi", 1);
  ::unsetenv("TORVIK_FTDI_DEVICE");
  args.insert(args.begin(), "torvik");
  std::vector<char*> argv;
  for (std::string& word : args) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int status = shell::RunTorvik(static_cast<int>(args.size()), argv.data());
  return {status, testing::internal::GetCapturedStderr()};
}

bool Says(const ToolRun& run, const std::string& text) {
  return run.err.find(text) != std::string::npos;
}

TEST(FusesThroughLibftdi, ARefusedValueLeavesTheChipAndAForcedOneIsReadBack) {
  usb_test::EmulatedChips bus;
  const ToolRun refused = Torvik({"fuses", "--low", "0xE9", "--high", "0xD9"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_TRUE(Says(refused, "Fehler: abgelehnt: Takt: externer Uhrenquarz 32,768 kHz (CKSEL 1001)"))
      << refused.err;
  EXPECT_EQ(bus.chip().kernelDetaches(), 0) << "the chip was not even claimed";
  EXPECT_EQ(bus.board().fuseLow(), 0xE1);

  const ToolRun spien = Torvik({"fuses", "--low", "0xE4", "--high", "0xF9", "--force"});
  EXPECT_EQ(spien.status, 1) << spien.err;
  EXPECT_TRUE(Says(spien, "auch --force schreibt das nicht")) << spien.err;
  EXPECT_EQ(bus.board().fuseHigh(), 0x99);

  const ToolRun forced = Torvik({"fuses", "--low", "0xEC", "--high", "0xD1", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(Says(forced, "Fuses: low 0xEC, high 0xD1: ok")) << forced.err;
  EXPECT_EQ(bus.board().fuseLow(), 0xEC);
  EXPECT_EQ(bus.board().fuseHigh(), 0xD1);
  EXPECT_TRUE(bus.board().violations().empty()) << bus.board().violations().front();
  EXPECT_TRUE(bus.board().targetRunning());
}

TEST(LockThroughLibftdi, ReadAndFlashMeetEachMode) {
  usb_test::EmulatedChips bus;
  test_support::TempFolder files;
  const std::string hex = (files.path() / "firmware.hex").string();
  std::ofstream(hex) << isp_test::Lines(
      {isp_test::DataRecord(0x0000, {0xFF, 0xCF, 0x12, 0x34}), isp_test::kEndRecord});
  const std::string saved = (files.path() / "saved.hex").string();
  ASSERT_EQ(Torvik({"flash", hex}).status, 0);

  // Mode 2: the flash still reads as it is.
  const ToolRun two = Torvik({"lock", "2"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(bus.board().lockBits(), 0xFE);
  const ToolRun readTwo = Torvik({"read", saved});
  EXPECT_EQ(readTwo.status, 0) << readTwo.err;
  std::ifstream in(saved);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind(":04000000FFCF1234", 0), 0u) << first;

  // Mode 3 on top: reading is refused, flash erases the chip and the lock.
  const ToolRun three = Torvik({"lock", "3", "--force"});
  EXPECT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(bus.board().lockBits(), 0xFC);
  const ToolRun readThree = Torvik({"read", saved});
  EXPECT_EQ(readThree.status, 1) << readThree.err;
  EXPECT_TRUE(Says(readThree, "Fehler: Lock-Bits 0xFC: der Chip ist gegen Auslesen gesperrt"))
      << readThree.err;
  const ToolRun flash = Torvik({"flash", hex});
  EXPECT_EQ(flash.status, 0) << flash.err;
  EXPECT_EQ(bus.board().lockBits(), 0xFF);
  EXPECT_EQ(isp_test::BoardFlashBytes(bus.board())[3], 0x34);
  EXPECT_EQ(Torvik({"read", saved}).status, 0);
  EXPECT_TRUE(bus.board().violations().empty()) << bus.board().violations().front();
}

}  // namespace
