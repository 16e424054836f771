// The panel's view as plain data: the controls' contents and the messages shown.
#ifndef TESTS_IOPANEL_RECORDING_VIEW_H
#define TESTS_IOPANEL_RECORDING_VIEW_H

#include <array>
#include <string>
#include <vector>

#include "iopanel/panel_view.h"

// Stands in for the form: the panel reads the boxes and scroll values a test has set, and what it
// shows lands in public fields for the test to compare. Each field keeps the last value written,
// while messages pile up in order. No timer runs here; a new period is just stored.
class RecordingView final : public iopanel::PanelView {
 public:
  std::array<bool, 8> output_boxes{};  // Check1 .. Check8
  std::array<int, 3> scroll{};         // HScroll1, HScroll2 at [1], [2]

  std::array<std::string, 9> text{};                     // Text1 .. Text8 at [1] .. [8]
  // A reading of 0 draws a width of 50, so a 75 still here means the bar was never drawn.
  std::array<float, 5> shape_width{75, 75, 75, 75, 75};  // Shape1 .. Shape4 at [1] .. [4]
  std::array<bool, 8> input_boxes{};                     // Check9 .. Check16
  std::vector<std::string> messages;
  bool option2_selected = false;
  int timer_period = 100;

  bool digitalOutputTicked(int bit) const override { return output_boxes[Index(bit)]; }
  int aoutAScroll() const override { return scroll[1]; }
  int aoutBScroll() const override { return scroll[2]; }
  void showAoutAVolts(const std::string& value) override { text[6] = value; }
  void showAoutBVolts(const std::string& value) override { text[7] = value; }
  void showDigitalOutputsValue(const std::string& value) override { text[8] = value; }
  void showAnalogInputBar(int channel, float twips) override {
    // Channels count from 0 and the controls from 1, so channel 3 is Shape4. Indexes are not
    // checked.
    shape_width[Index(channel + 1)] = twips;
  }
  void showAnalogInputVolts(int channel, const std::string& value) override {
    text[Index(channel + 1)] = value;
  }
  void showDigitalInputsValue(const std::string& value) override { text[5] = value; }
  void setDigitalInput(int bit, bool ticked) override { input_boxes[Index(bit)] = ticked; }
  void selectOption2() override { option2_selected = true; }
  void showMessage(const std::string& value) override { messages.push_back(value); }
  void setTimerPeriod(int milliseconds) override { timer_period = milliseconds; }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
};

#endif
