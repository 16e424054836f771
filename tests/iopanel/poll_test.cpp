// One poll of the panel against a scripted device: what reaches the device,
// in which order, and what the panel shows of the replies.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "iopanel/device_protocol.h"
#include "iopanel/telma_panel.h"
#include "tests/iopanel/recording_view.h"
#include "tests/iopanel/scripted_device.h"

using namespace iopanel;

namespace {

using Wire = std::vector<ScriptedDevice::WireByte>;

// Polls the panel by hand against a scripted port and a view of plain fields. A test sets the
// device's replies and the ticked output boxes, calls pollDevice, then compares the bytes logged
// on the wire or the contents left in the view. The scripted port starts out open, so no test
// opens it first. The panel is built from the device and the view and must stay declared after
// them. The table at the end calls ReadAnalogInput directly, without a panel or view.
class Poll : public testing::Test {
 protected:
  ScriptedDevice device;
  RecordingView view;
  TelmaPanel panel{device, view};
};

TEST_F(Poll, PutsElevenBytesOutAndNineInInTheProtocolOrder) {
  device.analog = {{0x38, {3, 255}}, {0x39, {0, 1}}, {0x3A, {2, 0}}, {0x3B, {1, 128}}};
  device.digital = 5;
  view.output_boxes[0] = true;
  view.output_boxes[7] = true;

  panel.pollDevice();

  // Boxes 0 and 7 make 1 + 128 = 0x81. Each 0x01 follows the high reply, because it asks for the
  // low byte of the command just answered.
  const Wire expected = {{'>', 0x10}, {'>', 0x81},                           //
                         {'>', 0x38}, {'<', 3},    {'>', 0x01}, {'<', 255},  //
                         {'>', 0x39}, {'<', 0},    {'>', 0x01}, {'<', 1},    //
                         {'>', 0x3A}, {'<', 2},    {'>', 0x01}, {'<', 0},    //
                         {'>', 0x3B}, {'<', 1},    {'>', 0x01}, {'<', 128},  //
                         {'>', 0x20}, {'<', 5}};
  EXPECT_EQ(device.wire, expected);
}

TEST_F(Poll, SendsTheTickedOutputBoxesAsOneByte) {
  view.output_boxes[0] = true;  // Check1
  view.output_boxes[7] = true;  // Check8
  panel.pollDevice();
  view.output_boxes = {};
  panel.pollDevice();

  EXPECT_EQ(device.outputs_set, (std::vector<int>{0x81, 0x00}));
  EXPECT_EQ(view.text[8], " 0");
}

TEST_F(Poll, ShowsTheOutputByteItSent) {
  view.output_boxes[0] = true;
  view.output_boxes[7] = true;
  panel.pollDevice();
  EXPECT_EQ(view.text[8], " 129");
}

// The purge that drops stale replies must not drop the outputs still on
// their way to the device.
TEST_F(Poll, OutputsSurviveThePurgeOfStaleReplies) {
  // Unpurged, these bytes would be read first, as the reply to 0x38: 0x77 * 256 + 0x66 = 30566
  // instead of 1023.
  device.stale_input = {0x77, 0x66};
  device.analog = {{0x38, {3, 255}}};
  view.output_boxes[2] = true;

  panel.pollDevice();

  EXPECT_EQ(device.outputs_set, std::vector<int>{0x04});
  EXPECT_EQ(view.text[1], " 5.115 V");
}

TEST_F(Poll, ShowsAnalogInputsAsVoltsAndBars) {
  device.analog = {{0x38, {3, 255}}, {0x39, {0, 1}}, {0x3A, {0, 0}}};
  panel.pollDevice();

  EXPECT_EQ(view.text[1], " 5.115 V");
  EXPECT_EQ(view.shape_width[1], 3886.25f);
  EXPECT_EQ(view.text[2], " .005 V");
  EXPECT_EQ(view.shape_width[2], 53.75f);
  EXPECT_EQ(view.text[3], " 0 V");
  EXPECT_EQ(view.shape_width[3], 50.0f);
}

TEST_F(Poll, MissingRepliesToOneAnalogCommandShowZeroVolts) {
  device.analog = {{0x38, {1, 2}}, {0x3A, {1, 3}}, {0x3B, {1, 4}}};  // 0x39 stays silent
  panel.pollDevice();

  // Both reads give -1, so the value is -1 * 256 - 1 = -257, which is clamped to 0.
  EXPECT_EQ(view.text[2], " 0 V");
  EXPECT_EQ(view.shape_width[2], 50.0f);
  // The silence costs 0x39 only; the inputs after it still read right.
  EXPECT_EQ(view.text[3], " 1.295 V");
  EXPECT_EQ(view.text[4], " 1.3 V");
}

TEST_F(Poll, ShowsTheDigitalInputsBitByBit) {
  device.digital = 5;
  panel.pollDevice();

  EXPECT_EQ(view.text[5], " 5");
  EXPECT_EQ(view.input_boxes,
            (std::array<bool, 8>{true, false, true, false, false, false, false, false}));
}

TEST_F(Poll, NoDigitalReplyShowsMinusOneWithAllBoxesTicked) {
  panel.pollDevice();

  // The -1 of a failed read is not clamped here as it is for analog inputs. All its low eight bits
  // are set, hence eight ticks.
  EXPECT_EQ(view.text[5], "-1");
  EXPECT_EQ(view.input_boxes,
            (std::array<bool, 8>{true, true, true, true, true, true, true, true}));
}

struct AnalogCase {
  int high;
  int low;
  long long value;
};

void PrintTo(const AnalogCase& c, std::ostream* out) {
  *out << c.high << ", " << c.low << " -> " << c.value;
}

class AnalogReplies : public testing::TestWithParam<AnalogCase> {};

TEST_P(AnalogReplies, CombineHighAndLowAndClampBelowZero) {
  ScriptedDevice device;
  device.analog = {{0x3A, {GetParam().high, GetParam().low}}};
  EXPECT_EQ(ReadAnalogInput(device, 0x3A), GetParam().value);
}

// The sum is high * 256 + low, and only a negative sum becomes 0: -1 and 200 give -56, so 0, while
// 2 and -1 give 512 - 1 = 511. Nothing caps the top at 1023.
INSTANTIATE_TEST_SUITE_P(Pairs, AnalogReplies,
                         testing::Values(AnalogCase{3, 255, 1023}, AnalogCase{0, 1, 1},
                                         AnalogCase{-1, 200, 0}, AnalogCase{-1, -1, 0},
                                         AnalogCase{2, -1, 511}, AnalogCase{255, 255, 65535}),
                         [](const testing::TestParamInfo<AnalogCase>& info) {
                           // Test names may not hold a minus sign, so both parts are shifted up by
                           // one: -1 and 200 become High0Low201.
                           return "High" + std::to_string(info.param.high + 1) + "Low" +
                                  std::to_string(info.param.low + 1);
                         });

}  // namespace
