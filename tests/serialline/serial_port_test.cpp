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
      : port([this](int number) -> std::optional<std::string> {
          resolved.push_back(number);
          if (number == 1) return "/dev/ttyUSB0";
          if (number == 12) return "/dev/ttyUSB1";
          if (number == 4) return "/dev/missing";
          return std::nullopt;
        },
             opener) {
    com1 = opener.Add("/dev/ttyUSB0");
    com12 = opener.Add("/dev/ttyUSB1");
  }

  FakeOpener opener;
  std::vector<int> resolved;
  SerialPort port;
  std::shared_ptr<FakeLine> com1;
  std::shared_ptr<FakeLine> com12;
};

TEST_F(SerialPortTest, OpeningAppliesTheSettingsAndLeavesDtrAndRtsInactive) {
  ASSERT_EQ(port.Open("COM1:19200,E,7,2"), 1);
  EXPECT_EQ(com1->settings, (LineSettings{19200, Parity::kEven, 7, 2}));
  EXPECT_FALSE(com1->dtr);
  EXPECT_FALSE(com1->rts);

  ASSERT_EQ(port.Open("COM12:300,N,8,1"), 1);
  EXPECT_FALSE(com1->open) << "the port held before is closed";
  EXPECT_EQ(com12->settings, (LineSettings{300, Parity::kNone, 8, 1}));
}

TEST_F(SerialPortTest, RtsAndBreakFollowTheCaller) {
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  const std::pair<std::int32_t, bool> steps[] = {{1, true}, {0, false}, {7, true}, {-1, true}, {0, false}};
  for (auto [on, active] : steps) {
    port.SetRts(on);
    EXPECT_EQ(com1->rts, active) << "RTS(" << on << ")";
    port.SetBreak(on);
    EXPECT_EQ(com1->breakOn, active) << "TXD(" << on << ")";
  }
  EXPECT_FALSE(com1->dtr) << "DTR is never touched again";
}

TEST_F(SerialPortTest, RefusedSettingsLeaveTheDeviceHeldWithItsLinesAlone) {
  com1->acceptsSettings = false;
  EXPECT_EQ(port.Open("COM1:9600,N,8,1"), 0);
  EXPECT_TRUE(com1->open);
  EXPECT_TRUE(com1->dtr);
  EXPECT_TRUE(com1->rts);
  port.SendByte(0x41);
  EXPECT_EQ(com1->sent, std::vector<std::uint8_t>{0x41});
  EXPECT_EQ(com1->writeTimeouts, std::vector<std::int64_t>{310});

  // A settings part that cannot be read never reaches the device.
  com1->acceptsSettings = true;
  com1->log.clear();
  EXPECT_EQ(port.Open("COM1:9600,N,8"), 0);
  EXPECT_TRUE(com1->open);
  EXPECT_EQ(com1->settings, std::nullopt);
  EXPECT_EQ(std::count(com1->log.begin(), com1->log.end(), "settings"), 0);

  port.Close();
  EXPECT_FALSE(com1->open);
}

TEST_F(SerialPortTest, ADescriptionThatNamesNoPortClosesWhatWasHeldAndOpensNothing) {
  for (const char* description : {"COM1", "COM0:9600,N,8,1", "LPT1:9600,N,8,1", "/dev/ttyS0:9600,N,8,1",
                                  "", "COM1234:9600,N,8,1"}) {
    ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
    resolved.clear();
    opener.opened.clear();
    EXPECT_EQ(port.Open(description), 0) << description;
    EXPECT_FALSE(com1->open) << description;
    EXPECT_FALSE(port.IsHeld()) << description;
    EXPECT_TRUE(resolved.empty()) << description;
    EXPECT_TRUE(opener.opened.empty()) << description;
  }
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(port.Open(nullptr), 0);
  EXPECT_FALSE(com1->open);
}

TEST_F(SerialPortTest, AnUnmappedOrMissingDeviceLeavesNoPort) {
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(port.Open("COM5:9600,N,8,1"), 0);
  EXPECT_FALSE(port.IsHeld());
  EXPECT_FALSE(com1->open);
  EXPECT_EQ(port.Open("COM4:9600,N,8,1"), 0);
  EXPECT_EQ(opener.opened.back(), "/dev/missing");
  EXPECT_FALSE(port.IsHeld());
}

TEST_F(SerialPortTest, TimeOutsOfOneByteTransfers) {
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  port.ReadByte();
  port.SendByte(0);
  port.SetTimeouts(50);
  port.ReadByte();
  port.SendByte(0);
  port.SetTimeouts(0);
  port.ReadByte();
  port.SendByte(0);
  port.SetTimeouts(-20);
  port.ReadByte();
  port.SendByte(0);
  EXPECT_EQ(com1->readTimeouts, (std::vector<std::int64_t>{301, 51, 1, 1}));
  EXPECT_EQ(com1->writeTimeouts, (std::vector<std::int64_t>{310, 60, 10, 10}));

  // Every open starts again from 300 ms.
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  port.ReadByte();
  EXPECT_EQ(com1->readTimeouts.back(), 301);
}

TEST_F(SerialPortTest, ReadByteAndInBufferAndClearBuffer) {
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  com1->incoming = {0x00, 0xFF, 0x0D};
  EXPECT_EQ(port.InBuffer(), 3u);
  EXPECT_EQ(port.ReadByte(), 0x00);
  EXPECT_EQ(port.ReadByte(), 0xFF);
  com1->log.clear();
  port.ClearBuffer();
  EXPECT_EQ(com1->log, (std::vector<std::string>{"discard output", "discard input"}));
  EXPECT_EQ(port.InBuffer(), 0u);
  EXPECT_EQ(port.ReadByte(), -1);
}

TEST_F(SerialPortTest, AVanishedDeviceIsNotReachedAgainUntilTheNextOpen) {
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  com1->hungUp = true;
  EXPECT_EQ(port.ReadByte(), -1);
  com1->log.clear();
  EXPECT_EQ(port.ReadByte(), -1);
  port.SendByte(0x55);
  port.ClearBuffer();
  port.SetRts(1);
  port.SetBreak(1);
  EXPECT_EQ(port.InBuffer(), 0u);
  EXPECT_TRUE(com1->log.empty());
  EXPECT_TRUE(com1->open) << "still held until CLOSECOM or OPENCOM";

  com1->hungUp = false;
  com1->incoming = {0x42};
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  EXPECT_EQ(port.ReadByte(), 0x42);
}

TEST_F(SerialPortTest, AHangUpSeenByInBufferOrByAWriteEndsTheTransfersToo) {
  ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 1);
  com1->incoming = {1, 2};
  com1->hungUp = true;
  EXPECT_EQ(port.InBuffer(), 0u);
  com1->log.clear();
  EXPECT_EQ(port.ReadByte(), -1);
  EXPECT_TRUE(com1->log.empty());

  ASSERT_EQ(port.Open("COM12:9600,N,8,1"), 1);
  com12->hungUp = true;
  port.SendByte(1);
  com12->log.clear();
  port.SendByte(2);
  EXPECT_EQ(port.ReadByte(), -1);
  EXPECT_TRUE(com12->log.empty());
}

TEST_F(SerialPortTest, WithNoPortNothingHappens) {
  port.SetTimeouts(10);
  port.SendByte(1);
  port.ClearBuffer();
  port.SetRts(1);
  port.SetBreak(1);
  EXPECT_EQ(port.ReadByte(), -1);
  EXPECT_EQ(port.InBuffer(), 0u);
  port.Close();
  port.Close();
  EXPECT_FALSE(port.IsHeld());
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace serva
