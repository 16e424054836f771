/*
 * Exercises SerialPort without hardware: a lookup from COM number to device path, an opener that
 * hands out fake lines, and a wait callback that records milliseconds instead of sleeping. A
 * description passed to open goes through the lookup to the opener, and later calls act on the
 * fake line that was opened. The tests then read the line's state, its recorded time-outs and its
 * log. Several of them clear a log or list midway, so the checks that follow cover just the calls
 * made after that point.
 */
#include "serialline/serial_port.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/serialline/fake_serial_device.h"

namespace serva {
namespace {

using serva::testing::FakeLine;
using serva::testing::FakeOpener;

class SerialPortTest : public ::testing::Test {
 protected:
  SerialPortTest()
      : port(
            [this](int number) -> std::optional<std::string> {
              // Recorded before the number is matched, so an empty list proves that a description
              // was turned down without any lookup.
              resolved.push_back(number);
              if (number == 1) return "/dev/ttyUSB0";
              if (number == 12) return "/dev/ttyUSB1";
              // Mapped to a path for which no fake line is added, unlike COM5, which has no
              // mapping at all; the two failures take different routes.
              if (number == 4) return "/dev/missing";
              return std::nullopt;
            },
            opener, [this](std::int64_t ms) { pauses.push_back(ms); }) {
    com1 = opener.Add("/dev/ttyUSB0");
    com12 = opener.Add("/dev/ttyUSB1");
  }

  // The port's callbacks write to the two vectors and it is built with the opener, so these three
  // stay declared above it: members are constructed in this order and destroyed in reverse.
  FakeOpener opener;
  std::vector<int> resolved;
  std::vector<std::int64_t> pauses;  // the waits of reads on a hung-up device
  SerialPort port;
  std::shared_ptr<FakeLine> com1;
  std::shared_ptr<FakeLine> com12;
};

TEST_F(SerialPortTest, OpeningAppliesTheSettingsAndLeavesDtrAndRtsInactive) {
  ASSERT_EQ(port.open("COM1:19200,E,7,2"), 1);
  EXPECT_EQ(com1->settings, (LineSettings{19200, Parity::kEven, 7, 2}));
  // An accepted open drops both lines; after refused settings they are still active, as a later
  // test checks.
  EXPECT_FALSE(com1->dtr);
  EXPECT_FALSE(com1->rts);

  ASSERT_EQ(port.open("COM12:300,N,8,1"), 1);
  EXPECT_FALSE(com1->open) << "the port held before is closed";
  EXPECT_EQ(com12->settings, (LineSettings{300, Parity::kNone, 8, 1}));
}

TEST_F(SerialPortTest, RtsAndBreakFollowTheCaller) {
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  // Zero switches the line off and any other value tried switches it on, negative ones included: 7
  // and -1 act like 1.
  const std::pair<std::int32_t, bool> steps[] = {
      {1, true}, {0, false}, {7, true}, {-1, true}, {0, false}};
  for (auto [on, active] : steps) {
    port.setRts(on);
    EXPECT_EQ(com1->rts, active) << "RTS(" << on << ")";
    port.setBreak(on);
    EXPECT_EQ(com1->breakOn, active) << "TXD(" << on << ")";
  }
  EXPECT_FALSE(com1->dtr) << "DTR is never touched again";
}

TEST_F(SerialPortTest, RefusedSettingsLeaveTheDeviceHeldWithItsLinesAlone) {
  com1->acceptsSettings = false;
  // A result of 0 does not mean that nothing is held: the device stays open and still takes bytes,
  // here with the default write time-out of 300 + 10 = 310 ms.
  EXPECT_EQ(port.open("COM1:9600,N,8,1"), 0);
  EXPECT_TRUE(com1->open);
  EXPECT_TRUE(com1->dtr);
  EXPECT_TRUE(com1->rts);
  port.sendByte(0x41);
  EXPECT_EQ(com1->sent, std::vector<std::uint8_t>{0x41});
  EXPECT_EQ(com1->writeTimeouts, std::vector<std::int64_t>{310});

  // A settings part that cannot be read never reaches the device.
  com1->acceptsSettings = true;
  com1->log.clear();
  // The stop bits are missing, so the settings part is unreadable although the port name is good.
  EXPECT_EQ(port.open("COM1:9600,N,8"), 0);
  EXPECT_TRUE(com1->open);
  EXPECT_EQ(com1->settings, std::nullopt);
  EXPECT_EQ(std::count(com1->log.begin(), com1->log.end(), "settings"), 0);
  // It only leaves the device in binary mode, as it found its rate.
  EXPECT_EQ(std::count(com1->log.begin(), com1->log.end(), "binary"), 1);

  port.close();
  EXPECT_FALSE(com1->open);
}

TEST_F(SerialPortTest, ADescriptionThatNamesNoPortClosesWhatWasHeldAndOpensNothing) {
  for (const char* description : {"COM1", "COM0:9600,N,8,1", "LPT1:9600,N,8,1",
                                  "/dev/ttyS0:9600,N,8,1", "", "COM1234:9600,N,8,1"}) {
    // Each round needs a held port, or the check that the bad description closed it would prove
    // nothing.
    ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
    resolved.clear();
    opener.opened.clear();
    EXPECT_EQ(port.open(description), 0) << description;
    EXPECT_FALSE(com1->open) << description;
    EXPECT_FALSE(port.isHeld()) << description;
    EXPECT_TRUE(resolved.empty()) << description;
    EXPECT_TRUE(opener.opened.empty()) << description;
  }
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(port.open(nullptr), 0);
  EXPECT_FALSE(com1->open);
}

TEST_F(SerialPortTest, AnUnmappedOrMissingDeviceLeavesNoPort) {
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(port.open("COM5:9600,N,8,1"), 0);
  EXPECT_FALSE(port.isHeld());
  EXPECT_FALSE(com1->open);
  EXPECT_EQ(port.open("COM4:9600,N,8,1"), 0);
  // The opener notes the path even when the open fails, which shows that COM4 got past the lookup.
  EXPECT_EQ(opener.opened.back(), "/dev/missing");
  EXPECT_FALSE(port.isHeld());
}

TEST_F(SerialPortTest, TimeOutsOfOneByteTransfers) {
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  port.readByte();
  port.sendByte(0);
  port.setTimeouts(50);
  port.readByte();
  port.sendByte(0);
  port.setTimeouts(0);
  port.readByte();
  port.sendByte(0);
  port.setTimeouts(-20);
  port.readByte();
  port.sendByte(0);
  // A read gets t + 1 ms and a write t + 10 ms, with negative t taken as 0: 300 gives 301 and 310,
  // 50 gives 51 and 60, and both 0 and -20 give 1 and 10.
  EXPECT_EQ(com1->readTimeouts, (std::vector<std::int64_t>{301, 51, 1, 1}));
  EXPECT_EQ(com1->writeTimeouts, (std::vector<std::int64_t>{310, 60, 10, 10}));

  // Every open starts again from 300 ms.
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  port.readByte();
  EXPECT_EQ(com1->readTimeouts.back(), 301);
}

TEST_F(SerialPortTest, ReadByteAndInBufferAndClearBuffer) {
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  com1->incoming = {0x00, 0xFF, 0x0D};
  EXPECT_EQ(port.inBuffer(), 3u);
  EXPECT_EQ(port.readByte(), 0x00);
  // A received 0xFF comes back as 255, so it can't be confused with the -1 that means no byte.
  EXPECT_EQ(port.readByte(), 0xFF);
  com1->log.clear();
  port.clearBuffer();
  EXPECT_EQ(com1->log, (std::vector<std::string>{"discard output", "discard input"}));
  EXPECT_EQ(port.inBuffer(), 0u);
  EXPECT_EQ(port.readByte(), -1);
}

TEST_F(SerialPortTest, AVanishedDeviceIsNotReachedAgainUntilTheNextOpen) {
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  com1->hungUp = true;
  EXPECT_EQ(port.readByte(), -1);
  // The first read had to touch the device to find the hang-up; from here on an empty log means
  // that no call reached it.
  com1->log.clear();
  EXPECT_EQ(port.readByte(), -1);
  port.sendByte(0x55);
  port.clearBuffer();
  port.setRts(1);
  port.setBreak(1);
  EXPECT_EQ(port.inBuffer(), 0u);
  EXPECT_TRUE(com1->log.empty());
  EXPECT_TRUE(com1->open) << "still held until CLOSECOM or OPENCOM";
  // Both reads let their time-out pass without the device; the first one,
  // which found the hang-up, only what was left of it.
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_LE(pauses[0], 301);
  EXPECT_EQ(pauses[1], 301);

  com1->hungUp = false;
  com1->incoming = {0x42};
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(port.readByte(), 0x42);
}

TEST_F(SerialPortTest, AHangUpSeenByInBufferOrByAWriteEndsTheTransfersToo) {
  ASSERT_EQ(port.open("COM1:9600,N,8,1"), 1);
  com1->incoming = {1, 2};
  com1->hungUp = true;
  // Two bytes are queued, yet a hung-up line counts as empty.
  EXPECT_EQ(port.inBuffer(), 0u);
  com1->log.clear();
  EXPECT_EQ(port.readByte(), -1);
  EXPECT_TRUE(com1->log.empty());

  ASSERT_EQ(port.open("COM12:9600,N,8,1"), 1);
  com12->hungUp = true;
  // This write reaches the device and finds the hang-up; the log is cleared after it, so the next
  // write and read must leave no trace.
  port.sendByte(1);
  com12->log.clear();
  port.sendByte(2);
  EXPECT_EQ(port.readByte(), -1);
  EXPECT_TRUE(com12->log.empty());
}

TEST_F(SerialPortTest, WithNoPortNothingHappens) {
  port.setTimeouts(10);
  port.sendByte(1);
  port.clearBuffer();
  port.setRts(1);
  port.setBreak(1);
  EXPECT_EQ(port.readByte(), -1);
  EXPECT_EQ(port.inBuffer(), 0u);
  port.close();
  // Closing twice is allowed, and so is closing when no port was ever opened.
  port.close();
  EXPECT_FALSE(port.isHeld());
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace serva
