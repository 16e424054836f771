// The board's ATmega32 running the demo firmware on simavr, its UART on the
// pty: what the terminal end of the port receives and what the program hears.
// The runner runs unpaced, as fast as simavr can: the program's own timing
// (its line's byte time, the gap between the terminal's bytes, its timers)
// counts its cycles either way, so only the flood needs the chip's real pace.
#include "virtualboard/device/avr_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/device/hex_image.h"
#include "tests/support/pty_peer.h"
#include "virtualboard/device/pty_port.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtyPeer;
using test_support::Text;
using vboard::device::AvrRunner;
using vboard::device::Pace;

const std::string kGreeting = "Hallo von TORVIK! Echo bereit.\r\n";
// Only for a runner that fails to do what it should.
constexpr auto kDeadline = 60s;

// True once the runner has read everything the terminal wrote. A poll of
// the master first moves to it what the kernel still holds on its way, so
// nothing readable there means nothing left to come.
bool RunnerTookEverything(const vboard::device::PtyPort& port) {
  const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    pollfd master{port.masterFd(), POLLIN, 0};
    if (::poll(&master, 1, 0) == 0) return true;
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(1ms);
  }
}

// What a fresh chip running the demo says to a terminal that says nothing:
// its greeting from the start, and the same again three of its seconds
// later, since it heard nothing.
void ExpectAFreshRunThatHeardNothing(PtyPeer& terminal) {
  const std::string twice = kGreeting + kGreeting;
  EXPECT_EQ(Text(terminal.readUntil(twice, kDeadline)), twice);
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
  AvrRunner runner(port_, Pace::kUnpaced);
  runner.start(image_, 8000000);

  EXPECT_NE(Text(terminal.readUntil(kGreeting, kDeadline)).find(kGreeting), std::string::npos);
  EXPECT_EQ(runner.programRate(), 9615u);  // 8 MHz / (16 * (51 + 1))

  // The first byte ends the repeated greeting; what follows is the echo.
  terminal.send("Moin 123\r");
  EXPECT_NE(Text(terminal.readUntil("Moin 123\r", kDeadline)).find("Moin 123\r"),
            std::string::npos);
}

// Typed (or pasted) text reaches the program at the line's pace, so a
// program that echoes at the same rate keeps up with any amount of it.
TEST_F(DemoFirmwareRun, ALongPasteComesBackWhole) {
  PtyPeer terminal(port_.slavePath(), 9600);
  AvrRunner runner(port_, Pace::kUnpaced);
  runner.start(image_, 8000000);
  ASSERT_NE(Text(terminal.readUntil(kGreeting, kDeadline)).find(kGreeting), std::string::npos);
  // Spoken to, it greets no more (a greeting under way ends first).
  terminal.send("q");
  ASSERT_NE(Text(terminal.readUntil("q", kDeadline)).find('q'), std::string::npos);

  std::string paste;
  for (int i = 0; i < 300; ++i) paste.push_back(static_cast<char>('A' + i % 26));
  terminal.send(paste);
  std::string echoed = Text(terminal.readCount(paste.size(), kDeadline));
  EXPECT_EQ(echoed, paste);
}

// A real line holds nothing beyond the chip's own buffer, so a flood from
// the terminal must not pile up in the device: what comes more than one
// second ahead of the line is dropped, counted, and said when it stops;
// every other byte reaches the program, whose echo brings it back. (The
// device's memory under a flood is measured by bench_device.) At the chip's
// real pace, so that the echo comes no faster than the line carries it.
TEST_F(DemoFirmwareRun, AFloodFromTheTerminalIsDroppedBeyondOneSecondOfTheLineAndCounted) {
  PtyPeer terminal(port_.slavePath(), 9600);
  auto runner = std::make_unique<AvrRunner>(port_, Pace::kRealTime);
  runner->start(image_, 8000000);
  ASSERT_NE(Text(terminal.readUntil(kGreeting, kDeadline)).find(kGreeting), std::string::npos);

  // The echo is read while the flood is written, so that none of it is lost
  // in a full pty; it ends with "Ende", sent once the flood is accounted for.
  std::atomic<std::size_t> echoed{0};
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    std::string tail;
    const auto giveUp = std::chrono::steady_clock::now() + 5 * kDeadline;
    while (!ended && std::chrono::steady_clock::now() < giveUp) {
      const std::string got = Text(terminal.readUntilQuiet(100ms, 1s));
      echoed += static_cast<std::size_t>(std::count(got.begin(), got.end(), 'x'));
      tail = (tail + got).substr(std::max<std::size_t>(tail.size() + got.size(), 8) - 8);
      ended = tail.find("Ende") != std::string::npos;
    }
  });
  const test_support::Bytes flood(16 << 20, 'x');
  EXPECT_TRUE(terminal.send(flood));
  // Once the runner has read the whole flood, the bytes it did not drop
  // come back; until then the count of those it dropped still grows.
  const auto giveUp = std::chrono::steady_clock::now() + 2 * kDeadline;
  while (echoed + runner->droppedInput() != flood.size() &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(10ms);
  }
  terminal.send("\rEnde\r");
  reader.join();
  EXPECT_TRUE(ended) << "the line after the flood did not come back";
  const std::uint64_t dropped = runner->droppedInput();
  EXPECT_EQ(echoed + dropped, flood.size()) << echoed << " echoed, " << dropped << " dropped";
  EXPECT_GT(dropped, 0u) << "16 MB cannot go through a 9600 baud line in a test's time";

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
    AvrRunner runner(port_, Pace::kUnpaced);
    runner.start(image_, 8000000);
    std::string got = Text(terminal.readCount(kGreeting.size(), kDeadline));
    EXPECT_EQ(got.size(), kGreeting.size());
    EXPECT_EQ(got.find("Hallo"), std::string::npos) << got;
  }
}

TEST_F(DemoFirmwareRun, OnTheFactoryClockTheProgramRunsAtAnEighthOfItsRate) {
  PtyPeer terminal(port_.slavePath(), 9600);
  AvrRunner runner(port_, Pace::kUnpaced);
  runner.start(image_, 1000000);
  std::string got = Text(terminal.readCount(kGreeting.size(), kDeadline));
  EXPECT_EQ(runner.programRate(), 1201u);
  EXPECT_EQ(got.size(), kGreeting.size());
  EXPECT_EQ(got.find("Hallo"), std::string::npos) << got;
}

TEST_F(DemoFirmwareRun, AChipHeldInResetSaysNothingAndHearsNothing) {
  PtyPeer terminal(port_.slavePath(), 9600);
  AvrRunner runner(port_, Pace::kUnpaced);
  runner.start(image_, 8000000);
  ASSERT_NE(Text(terminal.readUntil(kGreeting, kDeadline)).find(kGreeting), std::string::npos);
  runner.stop();
  EXPECT_FALSE(runner.running());
  terminal.discardInput();  // what the chip sent before it stopped

  // Typed while in reset: lost, so the next run greets again like a fresh
  // chip; and nothing came from the held chip in between.
  terminal.send("x");
  ASSERT_TRUE(RunnerTookEverything(port_));
  runner.start(image_, 8000000);
  ExpectAFreshRunThatHeardNothing(terminal);
}

// What this process writes to stderr while the object lives, read as it
// comes (the runner says there when a program crashed).
class StderrWatch {
 public:
  StderrWatch() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    read_ = ends[0];
  }
  ~StderrWatch() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
    if (read_ >= 0) ::close(read_);
  }
  StderrWatch(const StderrWatch&) = delete;
  StderrWatch& operator=(const StderrWatch&) = delete;

  // True once `text` has been written since the last text found.
  bool waitFor(const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (said_.find(text) == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
      pollfd in{read_, POLLIN, 0};
      if (::poll(&in, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n > 0) said_.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t at = said_.find(text);
    if (at == std::string::npos) return false;
    said_.erase(0, at + text.size());
    return true;
  }

 private:
  int read_ = -1;
  int saved_ = -1;
  std::string said_;
};

// simavr trusts the addresses a program computes. Whatever a program does
// with a stray pointer, it must stop only itself, never the device it runs
// in: the next program still runs.
TEST_F(DemoFirmwareRun, StrayPointersOfAProgramLeaveTheDeviceRunning) {
  // Hand-assembled. A stray that the chip survives then says 'K' on the
  // UART (9615 baud at 8 MHz) and ends in a tight loop; the test hears that
  // it has run its course, or hears the runner say it crashed.
  const std::vector<std::uint8_t> saysK = {
      0x08, 0xE0, 0x0A, 0xB9,  // ldi r16, 1 << TXEN; out UCSRB, r16
      0x03, 0xE3, 0x09, 0xB9,  // ldi r16, 51; out UBRRL, r16
      0x0B, 0xE4, 0x0C, 0xB9,  // ldi r16, 'K'; out UDR, r16
      0xFF, 0xCF,              // rjmp .
  };
  struct Stray {
    std::vector<std::uint8_t> code;
    bool crashes;
  };
  const Stray strays[] = {
      // r0 = 0xF0, Z = 0; elpm r1, Z; r0 = 0x7F; elpm r1, Z (ELPM: not on this chip)
      {{0x00, 0xEF, 0x00, 0x2E, 0xE0, 0xE0, 0xF0, 0xE0, 0x16, 0x90, 0x0F, 0xE7, 0x00, 0x2E, 0x16,
        0x90},
       false},
      // Z = 0x8000, past the flash; SPM page erase, Z += 0x80, until Z wraps to 0
      {{0xE0, 0xE0, 0xF0, 0xE8, 0x03, 0xE0, 0x07, 0xBF, 0xE8, 0x95, 0xE0, 0x58, 0xFF, 0x4F, 0xD1,
        0xF7},
       false},
      // X = 0x0860, past the RAM; st X+, 0xA5 until X wraps to 0: simavr
      // calls the first write past the RAM a crash
      {{0xA0, 0xE6, 0xB8, 0xE0, 0x05, 0xEA, 0x11, 0x24, 0x0D, 0x93, 0xA1, 0x15, 0xB1, 0x05, 0xE1,
        0xF7},
       true},
  };
  PtyPeer terminal(port_.slavePath(), 9600);
  AvrRunner runner(port_, Pace::kUnpaced);
  StderrWatch stderrWatch;
  for (const Stray& stray : strays) {
    SCOPED_TRACE(&stray - strays);
    std::vector<std::uint8_t> flash(32768, 0xFF);
    std::copy(stray.code.begin(), stray.code.end(), flash.begin());
    std::copy(saysK.begin(), saysK.end(),
              flash.begin() + static_cast<std::ptrdiff_t>(stray.code.size()));
    runner.start(flash, 8000000);
    if (stray.crashes) {
      EXPECT_TRUE(stderrWatch.waitFor("abgestürzt"));
    } else {
      EXPECT_EQ(terminal.readByte(kDeadline), 'K');
    }
  }
  runner.start(image_, 8000000);
  EXPECT_NE(Text(terminal.readUntil(kGreeting, kDeadline)).find(kGreeting), std::string::npos);
}

// No clock, or nothing in the flash: no program runs, so what the terminal
// types is lost and nothing is said; the next program starts as a fresh chip.
TEST_F(DemoFirmwareRun, NoClockSourceOrAnErasedChipRunsNothing) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> flash;
    std::uint32_t clockHz;
  };
  const Case cases[] = {{"no clock source", image_, 0},
                        {"an erased chip", std::vector<std::uint8_t>(32768, 0xFF), 8000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPeer terminal(port_.slavePath(), 9600);
    AvrRunner runner(port_, Pace::kUnpaced);
    runner.start(c.flash, c.clockHz);
    terminal.send("abc");
    ASSERT_TRUE(RunnerTookEverything(port_));
    runner.start(image_, 8000000);
    ExpectAFreshRunThatHeardNothing(terminal);
  }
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
    AvrRunner runner(port_, Pace::kUnpaced);
    runner.start(image, 8000000);
    // The first report may be cut by the terminal's open; the second is whole.
    std::string got = Text(terminal.readUntil("\r\n#", kDeadline));
    got += Text(terminal.readUntil('\n', kDeadline));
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
  AvrRunner runner(port_, Pace::kUnpaced);
  EXPECT_EQ(runner.stop(), std::nullopt) << "nothing ran yet";

  std::vector<std::uint8_t> eeprom(1024, 0xFF);
  const std::uint8_t stored[] = {'K', 'E', 'L', 'D', 'R', 'A', 0x00, 0xFF, 0x41};
  std::copy(std::begin(stored), std::end(stored), eeprom.begin());
  eeprom[1023] = 0x5A;
  runner.start(image, 8000000, eeprom);
  std::string got = Text(terminal.readUntil("ok 42\r\n", kDeadline));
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
  got = Text(terminal.readUntil("ok 43\r\n", kDeadline));
  EXPECT_NE(got.find("ok 43\r\n"), std::string::npos) << got;
}

}  // namespace
