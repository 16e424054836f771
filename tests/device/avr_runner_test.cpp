// The board's ATmega32 running the demo firmware on simavr, its UART on the
// pty: what the terminal end of the port receives and what the program hears.
#include "virtualboard/device/avr_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/device/hex_image.h"
#include "tests/support/pty_peer.h"
#include "virtualboard/device/pty_port.h"

#if defined(__SANITIZE_ADDRESS__)
// The flood test measures the device's memory by its resident size. Under
// AddressSanitizer freed blocks wait in a quarantine, still resident, and
// would count as the device's; without it they are reused as they would be.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}
#endif

namespace {

using namespace std::chrono_literals;
using test_support::PtyPeer;
using test_support::Text;

const std::string kGreeting = "Hallo von TORVIK! Echo bereit.\r\n";

// This process's resident memory (VmRSS), in kB.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

class DemoFirmwareRun : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = device_test::ReadHexImage(DEMO_HEX);
    ASSERT_FALSE(image_.empty());
    std::string error;
    ASSERT_TRUE(port_.open(&error)) << error;
  }

  vboard::device::PtyPort port_;
  std::vector<std::uint8_t> image_;
};

TEST_F(DemoFirmwareRun, GreetsAtNineThousandSixHundredAndEchoes) {
  PtyPeer terminal(port_.slavePath(), 9600);
  ASSERT_TRUE(terminal.ok());
  vboard::device::AvrRunner runner(port_);
  runner.start(image_, 8000000);

  EXPECT_NE(Text(terminal.readUntil(kGreeting, 8s)).find(kGreeting), std::string::npos);
  EXPECT_EQ(runner.programRate(), 9615u);  // 8 MHz / (16 * (51 + 1))

  // The first byte ends the repeated greeting; what follows is the echo.
  terminal.send("Moin 123\r");
  EXPECT_NE(Text(terminal.readUntil("Moin 123\r", 5s)).find("Moin 123\r"), std::string::npos);
}

// Typed (or pasted) text reaches the program at the line's pace, so a
// program that echoes at the same rate keeps up with any amount of it.
TEST_F(DemoFirmwareRun, ALongPasteComesBackWhole) {
  PtyPeer terminal(port_.slavePath(), 9600);
  vboard::device::AvrRunner runner(port_);
  runner.start(image_, 8000000);
  ASSERT_NE(Text(terminal.readUntil(kGreeting, 8s)).find(kGreeting), std::string::npos);

  std::string paste;
  for (int i = 0; i < 300; ++i) paste.push_back(static_cast<char>('A' + i % 26));
  terminal.send(paste);
  std::string echoed = Text(terminal.readCount(paste.size(), 8s));
  EXPECT_EQ(echoed, paste);
}

// A real line holds nothing beyond the chip's own buffer, so a flood from
// the terminal must not pile up in the device: what comes more than one
// second ahead of the line is dropped, counted, and said when it stops.
TEST_F(DemoFirmwareRun, AFloodFromTheTerminalLeavesTheDevicesMemoryBounded) {
  PtyPeer terminal(port_.slavePath(), 9600);
  auto runner = std::make_unique<vboard::device::AvrRunner>(port_);
  runner->start(image_, 8000000);
  ASSERT_NE(Text(terminal.readUntil(kGreeting, 8s)).find(kGreeting), std::string::npos);

  const std::string flood(16 << 20, 'x');  // made before the first measure
  const long before = ResidentKilobytes();
  terminal.send(flood);
  // The last second of it still waits for the line, and the chip echoes
  // it; once that has gone by, a line sent behind the flood arrives whole.
  for (int second = 0; second < 30 && !terminal.readFor(1000ms).empty(); ++second) {
  }
  terminal.send("\rEnde\r");
  ASSERT_NE(Text(terminal.readUntil("Ende", 10s)).find("Ende"), std::string::npos);
  EXPECT_LT(ResidentKilobytes() - before, 4 * 1024) << "kB more after 16 MB written";
  const std::uint64_t dropped = runner->droppedInput();
  // Only what the line carried while the flood lasted got through.
  EXPECT_GT(dropped, flood.size() - 64 * 1024);

  testing::internal::CaptureStderr();
  runner.reset();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(std::to_string(dropped) + " Bytes"), std::string::npos) << said;
  EXPECT_NE(said.find("Bytes vom Terminal verworfen"), std::string::npos) << said;
}

// A rate pair the table of standard rates offers next to 9600 in either
// direction: the bytes arrive, but as other bytes.
TEST_F(DemoFirmwareRun, AMismatchedTerminalRateGarblesTheGreeting) {
  for (std::uint32_t baud : {4800u, 19200u}) {
    SCOPED_TRACE(baud);
    PtyPeer terminal(port_.slavePath(), baud);
    vboard::device::AvrRunner runner(port_);
    runner.start(image_, 8000000);
    std::string got = Text(terminal.readCount(kGreeting.size(), 5s));
    EXPECT_EQ(got.size(), kGreeting.size());
    EXPECT_EQ(got.find("Hallo"), std::string::npos) << got;
  }
}

TEST_F(DemoFirmwareRun, OnTheFactoryClockTheProgramRunsAtAnEighthOfItsRate) {
  PtyPeer terminal(port_.slavePath(), 9600);
  vboard::device::AvrRunner runner(port_);
  runner.start(image_, 1000000);
  std::string got = Text(terminal.readCount(kGreeting.size(), 5s));
  EXPECT_EQ(runner.programRate(), 1201u);
  EXPECT_EQ(got.size(), kGreeting.size());
  EXPECT_EQ(got.find("Hallo"), std::string::npos) << got;
}

TEST_F(DemoFirmwareRun, AChipHeldInResetSaysNothingAndHearsNothing) {
  PtyPeer terminal(port_.slavePath(), 9600);
  vboard::device::AvrRunner runner(port_);
  runner.start(image_, 8000000);
  ASSERT_NE(Text(terminal.readUntil(kGreeting, 8s)).find(kGreeting), std::string::npos);
  runner.stop();
  EXPECT_FALSE(runner.running());
  terminal.discardInput();

  // Typed while in reset: lost, so the next run greets again like a fresh chip.
  terminal.send("x");
  EXPECT_EQ(Text(terminal.readFor(3500ms)), "");

  runner.start(image_, 8000000);
  std::string got = Text(terminal.readUntil(kGreeting, 8s));
  EXPECT_EQ(got.rfind(kGreeting, 0), 0u) << got;
}

// simavr trusts the addresses a program computes. Whatever a program does
// with a stray pointer, it must stop only itself, never the device it runs
// in: the next program still runs.
TEST_F(DemoFirmwareRun, StrayPointersOfAProgramLeaveTheDeviceRunning) {
  // Hand-assembled; each ends in a tight loop.
  const std::vector<std::vector<std::uint8_t>> strays = {
      // r0 = 0xF0, Z = 0; elpm r1, Z; r0 = 0x7F; elpm r1, Z (ELPM: not on this chip)
      {0x00, 0xEF, 0x00, 0x2E, 0xE0, 0xE0, 0xF0, 0xE0, 0x16, 0x90, 0x0F, 0xE7, 0x00, 0x2E, 0x16,
       0x90, 0xFF, 0xCF},
      // Z = 0x8000, past the flash; SPM page erase, Z += 0x80, until Z wraps to 0
      {0xE0, 0xE0, 0xF0, 0xE8, 0x03, 0xE0, 0x07, 0xBF, 0xE8, 0x95, 0xE0, 0x58, 0xFF, 0x4F, 0xD1,
       0xF7, 0xFF, 0xCF},
      // X = 0x0860, past the RAM; st X+, 0xA5 until X wraps to 0
      {0xA0, 0xE6, 0xB8, 0xE0, 0x05, 0xEA, 0x11, 0x24, 0x0D, 0x93, 0xA1, 0x15, 0xB1, 0x05, 0xE1,
       0xF7, 0xFF, 0xCF},
  };
  PtyPeer terminal(port_.slavePath(), 9600);
  vboard::device::AvrRunner runner(port_);
  for (const auto& code : strays) {
    std::vector<std::uint8_t> flash(32768, 0xFF);
    std::copy(code.begin(), code.end(), flash.begin());
    runner.start(flash, 8000000);
    terminal.readFor(200ms);  // each loop has run its course well before
  }
  runner.start(image_, 8000000);
  EXPECT_NE(Text(terminal.readUntil(kGreeting, 8s)).find(kGreeting), std::string::npos);
}

TEST_F(DemoFirmwareRun, NoClockSourceMeansNoProgram) {
  PtyPeer terminal(port_.slavePath(), 9600);
  vboard::device::AvrRunner runner(port_);
  runner.start(image_, 0);
  EXPECT_EQ(Text(terminal.readFor(500ms)), "");
}

TEST_F(DemoFirmwareRun, AnErasedChipRunsNothing) {
  PtyPeer terminal(port_.slavePath(), 9600);
  vboard::device::AvrRunner runner(port_);
  runner.start(std::vector<std::uint8_t>(32768, 0xFF), 8000000);
  EXPECT_EQ(Text(terminal.readFor(500ms)), "");
  terminal.send("abc");
  EXPECT_EQ(Text(terminal.readFor(300ms)), "");
}

// Programs that set their UART as other people's programs do. On the chip
// UBRRH starts at 0 and a write with URSEL goes to UCSRC, so both run at 9615
// baud from 8 MHz (UBRR 51): a terminal at 9600 reads them, and the program
// itself finds one byte taking 8320 cycles, 1040 ticks of its timer.
TEST_F(DemoFirmwareRun, TheRateComesFromUbrrhAndUbrrlAsOnTheChip) {
  for (const char* hex : {UBRRL_ONLY_HEX, UCSRC_URSEL_HEX}) {
    SCOPED_TRACE(hex);
    const std::vector<std::uint8_t> image = device_test::ReadHexImage(hex);
    ASSERT_FALSE(image.empty());
    PtyPeer terminal(port_.slavePath(), 9600);
    ASSERT_TRUE(terminal.ok());
    vboard::device::AvrRunner runner(port_);
    runner.start(image, 8000000);
    // The first report may be cut by the terminal's open; the second is whole.
    std::string got = Text(terminal.readUntil("\r\n#", 8s));
    got += Text(terminal.readUntil('\n', 8s));
    const std::size_t at = got.find("\r\n#");
    ASSERT_NE(at, std::string::npos) << got;
    ASSERT_EQ(got.size(), at + 9) << testing::PrintToString(got);
    ASSERT_EQ(got.substr(at + 7), "\r\n") << got;
    const unsigned long ticks = std::stoul(got.substr(at + 3, 4), nullptr, 16);
    EXPECT_NEAR(static_cast<double>(ticks), 1040.0, 4.0) << got;
    EXPECT_EQ(runner.programRate(), 9615u);
  }
}

// The program sees the EEPROM it was started with, and what it writes there
// comes back when the chip stops, for the next run.
TEST_F(DemoFirmwareRun, TheProgramReadsItsEepromAndItsWritesOutliveTheRun) {
  const std::vector<std::uint8_t> image = device_test::ReadHexImage(EEPROM_COUNT_HEX);
  ASSERT_FALSE(image.empty());
  PtyPeer terminal(port_.slavePath(), 9600);
  ASSERT_TRUE(terminal.ok());
  vboard::device::AvrRunner runner(port_);
  EXPECT_EQ(runner.stop(), std::nullopt) << "nothing ran yet";

  std::vector<std::uint8_t> eeprom(1024, 0xFF);
  const std::uint8_t stored[] = {'K', 'E', 'L', 'D', 'R', 'A', 0x00, 0xFF, 0x41};
  std::copy(std::begin(stored), std::end(stored), eeprom.begin());
  eeprom[1023] = 0x5A;
  runner.start(image, 8000000, eeprom);
  std::string got = Text(terminal.readUntil("ok 42\r\n", 8s));
  EXPECT_NE(got.find("EE 4B 45 4C 44 52 41 00 FF\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("ok 42\r\n"), std::string::npos) << got;

  const std::optional<std::vector<std::uint8_t>> left = runner.stop();
  ASSERT_TRUE(left.has_value());
  ASSERT_EQ(left->size(), 1024u);
  std::vector<std::uint8_t> expected = eeprom;
  expected[8] = 0x42;
  EXPECT_EQ(*left, expected);
  EXPECT_EQ(runner.stop(), std::nullopt) << "handed over once";

  terminal.discardInput();
  runner.start(image, 8000000, *left);
  got = Text(terminal.readUntil("ok 43\r\n", 8s));
  EXPECT_NE(got.find("ok 43\r\n"), std::string::npos) << got;
}

}  // namespace
