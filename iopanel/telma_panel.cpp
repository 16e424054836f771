#include "iopanel/telma_panel.h"

#include <array>
#include <cstdint>

#include "iopanel/device_protocol.h"
#include "iopanel/number_text.h"
#include "iopanel/shape_width.h"

namespace {

constexpr std::array<std::int32_t, 4> kAnalogCommands = {command::kReadAinA, command::kReadAinB,
                                                         command::kReadAinC, command::kReadAinD};

std::string VoltText(double volts) {
  return NumberText(volts) + " V";
}

}  // namespace

void TelmaPanel::FormLoad() {
  std::int32_t r = port_.OPENCOM(kCom1Description);
  if (r == 0) {
    r = port_.OPENCOM(kCom2Description);
    // Selecting Option2 runs its click at once: COM2 is closed and opened again.
    view_.SelectOption2();
    Option2Click();
  }
  port_.TIMEOUTS(kReadTimeoutMs);
  if (r == 0) view_.ShowMessage("COM Error");
  view_.SetTimerPeriod(kPollPeriodMs);
}

void TelmaPanel::FormUnload() {
  port_.CLOSECOM();
}

void TelmaPanel::Option1Click() {
  port_.CLOSECOM();
  if (port_.OPENCOM(kCom1Description) == 0) view_.ShowMessage("COM1 Error");
  port_.TIMEOUTS(kReadTimeoutMs);
}

void TelmaPanel::Option2Click() {
  port_.CLOSECOM();
  if (port_.OPENCOM(kCom2Description) == 0) view_.ShowMessage("COM2 Error");
  port_.TIMEOUTS(kReadTimeoutMs);
}

void TelmaPanel::HScroll1Change() {
  const int v = view_.ScrollValue(1);
  view_.SetText(6, VoltText(v * 0.02));
  SendAnalogOutput(port_, command::kSetAoutA, v);
}

void TelmaPanel::HScroll2Change() {
  const int v = view_.ScrollValue(2);
  view_.SetText(7, VoltText(v * 0.02));
  SendAnalogOutput(port_, command::kSetAoutB, v);
}

void TelmaPanel::PollDevice() {
  std::int32_t b = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (view_.OutputBoxTicked(bit)) b += 1 << bit;
  }
  // Stale replies from an earlier poll are dropped before this one starts.
  // The purge also discards output the line has not carried yet: on Linux a
  // written byte waits in the driver (or in the pseudo-terminal's peer) until
  // it leaves, so purging after the two output bytes would throw them away
  // and the outputs would never reach the device. Purging first puts the same
  // bytes on the wire and keeps them.
  port_.CLEARBUFFER();
  SendDigitalOutputs(port_, b);
  view_.SetText(8, NumberText(b));

  for (int i = 0; i < 4; ++i) {
    const std::int64_t a = ReadAnalogInput(port_, kAnalogCommands[static_cast<std::size_t>(i)]);
    view_.SetShapeWidth(i + 1, ShapeWidth(a));
    view_.SetText(i + 1, VoltText(static_cast<double>(a) * 0.005));
  }

  const std::int32_t d = ReadDigitalInputs(port_);
  view_.SetText(5, NumberText(d));
  // Bit i of d in two's complement: a missing reply (-1) ticks all eight.
  const auto bits = static_cast<std::uint32_t>(d);
  for (int bit = 0; bit < 8; ++bit) view_.SetInputBox(bit, ((bits >> bit) & 1u) != 0);
}
