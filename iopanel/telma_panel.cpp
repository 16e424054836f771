#include "iopanel/telma_panel.h"

#include <array>
#include <cstdint>

#include "iopanel/device_protocol.h"
#include "iopanel/number_text.h"
#include "iopanel/shape_width.h"
#include "serialline/com_description.h"

namespace iopanel {
namespace {

constexpr std::array<std::int32_t, 4> kAnalogCommands = {command::kReadAinA, command::kReadAinB,
                                                         command::kReadAinC, command::kReadAinD};

std::string VoltText(double volts) {
  return NumberText(volts) + " V";
}

std::string DeviceDescription(int comNumber) {
  return serva::ComDescription(comNumber, kDeviceRate);
}

}  // namespace

void TelmaPanel::FormLoad() {
  std::int32_t r = port_.openCom(DeviceDescription(1));
  if (r == 0) {
    r = port_.openCom(DeviceDescription(2));
    // Selecting Option2 runs its click at once: COM2 is closed and opened again.
    view_.selectOption2();
    Option2Click();
  }
  port_.timeouts(kReadTimeoutMs);
  if (r == 0) view_.showMessage("COM Error");
  view_.setTimerPeriod(kPollPeriodMs);
}

void TelmaPanel::FormUnload() {
  port_.closeCom();
}

void TelmaPanel::Option1Click() {
  port_.closeCom();
  if (port_.openCom(DeviceDescription(1)) == 0) view_.showMessage("COM1 Error");
  port_.timeouts(kReadTimeoutMs);
}

void TelmaPanel::Option2Click() {
  port_.closeCom();
  if (port_.openCom(DeviceDescription(2)) == 0) view_.showMessage("COM2 Error");
  port_.timeouts(kReadTimeoutMs);
}

void TelmaPanel::HScroll1Change() {
  const int v = view_.aoutAScroll();
  view_.showAoutAVolts(VoltText(v * 0.02));
  SendAnalogOutput(port_, command::kSetAoutA, v);
}

void TelmaPanel::HScroll2Change() {
  const int v = view_.aoutBScroll();
  view_.showAoutBVolts(VoltText(v * 0.02));
  SendAnalogOutput(port_, command::kSetAoutB, v);
}

void TelmaPanel::pollDevice() {
  std::int32_t b = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (view_.digitalOutputTicked(bit)) b += 1 << bit;
  }
  // Stale replies from an earlier poll are dropped before this one starts.
  // The purge also discards output the line has not carried yet: on Linux a
  // written byte waits in the driver (or in the pseudo-terminal's peer) until
  // it leaves, so purging after the two output bytes would throw them away
  // and the outputs would never reach the device. Purging first puts the same
  // bytes on the wire and keeps them.
  port_.clearBuffer();
  SendDigitalOutputs(port_, b);
  view_.showDigitalOutputsValue(NumberText(b));

  for (int channel = 0; channel < 4; ++channel) {
    const std::int64_t a =
        ReadAnalogInput(port_, kAnalogCommands[static_cast<std::size_t>(channel)]);
    view_.showAnalogInputBar(channel, ShapeWidth(a));
    view_.showAnalogInputVolts(channel, VoltText(static_cast<double>(a) * 0.005));
  }

  const std::int32_t d = ReadDigitalInputs(port_);
  view_.showDigitalInputsValue(NumberText(d));
  // Bit i of d in two's complement: a missing reply (-1) ticks all eight.
  const auto bits = static_cast<std::uint32_t>(d);
  for (int bit = 0; bit < 8; ++bit) view_.setDigitalInput(bit, ((bits >> bit) & 1u) != 0);
}

}  // namespace iopanel
