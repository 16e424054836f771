// The virtual I/O device: its answers to the protocol, the outputs it keeps
// and reports, and the timing of a 19200-baud line.
#include "iopanel/device/io_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "iopanel/device/input_signals.h"
#include "iopanel/device/line_pacing.h"

using namespace iopanel;

namespace {

class FixedInputs final : public InputSignals {
 public:
  std::uint16_t analog(int channel, double) override { return values[channel & 3]; }
  std::uint8_t digital(double) override { return 0xA5; }
  std::uint16_t values[4] = {1023, 1, 0, 512};
};

class Device : public testing::Test {
 protected:
  std::vector<int> Send(std::vector<std::uint8_t> bytes) {
    std::vector<int> replies;
    for (auto byte : bytes) {
      if (auto reply = device.receive(byte, 0.0)) replies.push_back(*reply);
    }
    return replies;
  }

  FixedInputs inputs;
  std::vector<std::string> reports;
  IoDevice device{inputs, [this](const std::string& line) { reports.push_back(line); }};
};

TEST_F(Device, AnswersAPollAsThePanelAsksIt) {
  const auto replies = Send({0x10, 0x81, 0x38, 0x01, 0x39, 0x01, 0x3A, 0x01, 0x3B, 0x01, 0x20});
  EXPECT_EQ(replies, (std::vector<int>{3, 255, 0, 1, 0, 0, 2, 0, 0xA5}));
  EXPECT_EQ(device.digitalOutputs(), 0x81);
}

TEST_F(Device, ReportsOutputsOnlyWhenTheyChange) {
  Send({0x10, 0x81, 0x10, 0x81, 0x40, 0xFF, 0x41, 0x01, 0x41, 0x01, 0x10, 0x00});
  EXPECT_EQ(reports,
            (std::vector<std::string>{"Dout 10000001", "AoutA 255", "AoutB 1", "Dout 00000000"}));
  EXPECT_EQ(device.analogOutput(0), 255);
  EXPECT_EQ(device.analogOutput(1), 1);
}

TEST_F(Device, ValueBytesAreNeverTakenForCommands) {
  // 0x38 and 0x20 as output values must not be answered.
  EXPECT_TRUE(Send({0x10, 0x38, 0x40, 0x20}).empty());
  EXPECT_EQ(device.digitalOutputs(), 0x38);
  EXPECT_EQ(device.analogOutput(0), 0x20);
}

TEST_F(Device, ACommandInsteadOfTheLowByteRequestIsACommand) {
  EXPECT_EQ(Send({0x38, 0x20, 0x01}), (std::vector<int>{3, 0xA5}));
  EXPECT_TRUE(Send({0x55, 0x01}).empty());  // unknown bytes and a stray 0x01 are ignored
}

TEST(LinePacing, CarriesBytesOneAfterAnotherAtTheByteTime) {
  const double t = kByteTime19200;
  LinePacing line(t);
  // Three bytes the pseudo-terminal handed over at once.
  EXPECT_DOUBLE_EQ(line.arrival(1.0), 1.0 + t);
  EXPECT_DOUBLE_EQ(line.arrival(1.0), 1.0 + 2 * t);
  const double third = line.arrival(1.0);
  EXPECT_DOUBLE_EQ(line.replyDelivered(third), 1.0 + 4 * t);
  // A second reply ready at once queues behind the first.
  EXPECT_DOUBLE_EQ(line.replyDelivered(third), 1.0 + 5 * t);
  // An idle line starts afresh.
  EXPECT_DOUBLE_EQ(line.arrival(2.0), 2.0 + t);
}

TEST(LinePacing, OnePollTakesTwentyByteTimes) {
  // What one poll costs on the line when each reply is awaited before the
  // next byte is written, as the panel does.
  const double t = kByteTime19200;
  LinePacing line(t);
  double now = 0;
  line.arrival(now);
  line.arrival(now);
  for (int reply = 0; reply < 9; ++reply) {
    now = line.replyDelivered(line.arrival(now));
  }
  EXPECT_NEAR(now, 20 * t, 1e-12);
  EXPECT_NEAR(now, 0.0104, 0.0001);
}

TEST(DriftingInputs, StayInRangeAndMoveSlowly) {
  DriftingInputs inputs;
  for (int channel = 0; channel < 4; ++channel) {
    int previous = inputs.analog(channel, 0.0);
    int low = 1023;
    int high = 0;
    for (double t = 0.5; t < 120.0; t += 0.5) {
      const int value = inputs.analog(channel, t);
      EXPECT_LE(value, 1023);
      EXPECT_LE(std::abs(value - previous), 90) << "channel " << channel << " at " << t;
      low = std::min(low, value);
      high = std::max(high, value);
      previous = value;
    }
    EXPECT_LT(low, 50);
    EXPECT_GT(high, 970);
  }
  // The digital inputs flip one bit per two-second step.
  for (double t = 0; t < 200; t += 2.0) {
    const unsigned changed = inputs.digital(t) ^ inputs.digital(t + 2.0);
    EXPECT_EQ(__builtin_popcount(changed), 1) << "at " << t;
  }
}

}  // namespace
