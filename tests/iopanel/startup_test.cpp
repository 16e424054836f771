// Start-up, the option clicks and the scroll changes against a scripted
// device: which ports are opened, what is shown and what is sent.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "iopanel/telma_panel.h"
#include "tests/iopanel/recording_view.h"
#include "tests/iopanel/scripted_device.h"

using namespace iopanel;

namespace {

using Calls = std::vector<std::string>;
using Messages = std::vector<std::string>;

// The open results are keyed by the bare port string, while the call log puts "OPENCOM " before
// it, so a changed port setting has to be changed in both places.
const std::string kCom1 = "OPENCOM COM1:19200,N,8,1";
const std::string kCom2 = "OPENCOM COM2:19200,N,8,1";

// One start-up run. The two lists hold what successive opens of a port answer, 1 for success and 0
// for failure: {1, 0} lets the first open succeed and the reopen fail. Calls and messages are
// compared in order.
struct StartCase {
  const char* name;
  std::deque<int> com1_results;
  std::deque<int> com2_results;
  Calls calls;
  Messages messages;
  bool option2_selected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.name;
}

class StartUp : public testing::TestWithParam<StartCase> {};

TEST_P(StartUp, OpensComOneElseComTwo) {
  ScriptedDevice device;
  RecordingView view;
  device.open_results["COM1:19200,N,8,1"] = GetParam().com1_results;
  device.open_results["COM2:19200,N,8,1"] = GetParam().com2_results;
  TelmaPanel panel(device, view);

  panel.FormLoad();

  // On the COM2 path the port is opened twice: between the first open and the final TIMEOUTS stand
  // CLOSECOM, OPENCOM and TIMEOUTS, the same three calls Option2Click makes by itself.
  EXPECT_EQ(device.calls, GetParam().calls);
  EXPECT_EQ(view.messages, GetParam().messages);
  EXPECT_EQ(view.option2_selected, GetParam().option2_selected);
  // Holds for each case, so the timer is set even when both ports fail.
  EXPECT_EQ(view.timer_period, 500);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, StartUp,
    testing::Values(StartCase{"Com1Opens", {1}, {}, {kCom1, "TIMEOUTS 300"}, {}, false},
                    StartCase{"Com2Instead",
                              {0},
                              {1, 1},
                              {kCom1, kCom2, "CLOSECOM", kCom2, "TIMEOUTS 300", "TIMEOUTS 300"},
                              {},
                              true},
                    StartCase{"BothFail",
                              {0},
                              {0, 0},
                              {kCom1, kCom2, "CLOSECOM", kCom2, "TIMEOUTS 300", "TIMEOUTS 300"},
                              {"COM2 Error", "COM Error"},
                              true},
                    // The first COM2 open decides "COM Error"; the reopen its own message.
                    StartCase{"Com2ReopenFails",
                              {0},
                              {1, 0},
                              {kCom1, kCom2, "CLOSECOM", kCom2, "TIMEOUTS 300", "TIMEOUTS 300"},
                              {"COM2 Error"},
                              true}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(StartUpOnNoPort, PollsOnWithNoByteValues) {
  ScriptedDevice device;
  RecordingView view;
  device.open_results["COM1:19200,N,8,1"] = {0};
  device.open_results["COM2:19200,N,8,1"] = {0, 0};
  // The device has readings ready, but without a port none may reach the view: the digital text
  // must be -1, not the 0 scripted here.
  device.analog = {{0x38, {3, 255}}};
  device.digital = 0;
  TelmaPanel panel(device, view);

  panel.FormLoad();
  panel.Timer1Timer();

  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(view.text[static_cast<std::size_t>(i)], " 0 V");
    EXPECT_EQ(view.shape_width[static_cast<std::size_t>(i)], 50.0f);
  }
  EXPECT_EQ(view.text[5], "-1");
  EXPECT_TRUE(device.wire.empty());
}

TEST(OptionClick, ComTwoFailingLeavesNoPortAndSaysSo) {
  ScriptedDevice device;
  RecordingView view;
  // COM1 has no script and is expected to open, so FormLoad stops there and COM2's single result
  // is left for the click.
  device.open_results["COM2:19200,N,8,1"] = {0};
  TelmaPanel panel(device, view);

  panel.FormLoad();
  panel.Option2Click();

  // TIMEOUTS follows the open even when it failed, and COM1 is not opened again as a fallback.
  EXPECT_EQ(device.calls, (Calls{kCom1, "TIMEOUTS 300", "CLOSECOM", kCom2, "TIMEOUTS 300"}));
  EXPECT_EQ(view.messages, Messages{"COM2 Error"});
}

TEST(OptionClick, ComOneFailingSaysSo) {
  ScriptedDevice device;
  RecordingView view;
  device.open_results["COM1:19200,N,8,1"] = {0};
  TelmaPanel panel(device, view);

  panel.Option1Click();

  // CLOSECOM comes first even though FormLoad never ran and no port was opened.
  EXPECT_EQ(device.calls, (Calls{"CLOSECOM", kCom1, "TIMEOUTS 300"}));
  EXPECT_EQ(view.messages, Messages{"COM1 Error"});
}

TEST(ScrollChange, SendsTheAnalogOutputAtOnceAndShowsItsVoltage) {
  ScriptedDevice device;
  RecordingView view;
  TelmaPanel panel(device, view);

  // The handler takes its value from the view, so the position is set before the call. A step is
  // 0.02 V: 255 gives 5.1 V, and 1 gives " .02 V", with no zero before the point.
  view.scroll[1] = 255;
  panel.HScroll1Change();
  EXPECT_EQ(view.text[6], " 5.1 V");
  view.scroll[2] = 1;
  panel.HScroll2Change();
  EXPECT_EQ(view.text[7], " .02 V");
  view.scroll[1] = 0;
  panel.HScroll1Change();
  EXPECT_EQ(view.text[6], " 0 V");

  device.Settle();
  // The first scroll bar drives 0x40 and the second 0x41. Three changes give three entries in
  // order, so the return to 0 is sent too and nothing is merged.
  EXPECT_EQ(device.analog_set,
            (std::vector<std::pair<int, int>>{{0x40, 255}, {0x41, 1}, {0x40, 0}}));
}

TEST(FormUnload, ClosesThePort) {
  ScriptedDevice device;
  RecordingView view;
  TelmaPanel panel(device, view);
  panel.FormUnload();
  EXPECT_EQ(device.calls, Calls{"CLOSECOM"});
}

}  // namespace
