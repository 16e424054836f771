// The panel's view as plain data: the controls' contents and the messages shown.
#ifndef TESTS_IOPANEL_RECORDING_VIEW_H
#define TESTS_IOPANEL_RECORDING_VIEW_H

#include <array>
#include <string>
#include <vector>

#include "iopanel/panel_view.h"

class RecordingView final : public PanelView {
 public:
  std::array<bool, 8> output_boxes{};  // Check1 .. Check8
  std::array<int, 3> scroll{};         // HScroll1, HScroll2 at [1], [2]

  std::array<std::string, 9> text{};                     // Text1 .. Text8 at [1] .. [8]
  std::array<float, 5> shape_width{75, 75, 75, 75, 75};  // Shape1 .. Shape4 at [1] .. [4]
  std::array<bool, 8> input_boxes{};                     // Check9 .. Check16
  std::vector<std::string> messages;
  bool option2_selected = false;
  int timer_period = 100;

  bool OutputBoxTicked(int bit) const override { return output_boxes[Index(bit)]; }
  int ScrollValue(int bar) const override { return scroll[Index(bar)]; }
  void SetText(int box, const std::string& value) override { text[Index(box)] = value; }
  void SetShapeWidth(int shape, float twips) override { shape_width[Index(shape)] = twips; }
  void SetInputBox(int bit, bool ticked) override { input_boxes[Index(bit)] = ticked; }
  void SelectOption2() override { option2_selected = true; }
  void ShowMessage(const std::string& value) override { messages.push_back(value); }
  void SetTimerPeriod(int milliseconds) override { timer_period = milliseconds; }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
};

#endif
