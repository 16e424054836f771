// What the panel's logic needs of its window: the controls it reads the
// outputs from and writes the inputs into, and the message box.
#ifndef IOPANEL_PANEL_VIEW_H
#define IOPANEL_PANEL_VIEW_H

#include <string>

class PanelView {
 public:
  virtual ~PanelView() = default;

  // Check1 (bit 0) to Check8 (bit 7), the digital outputs.
  virtual bool OutputBoxTicked(int bit) const = 0;
  // HScroll1 (bar 1, AoutA) or HScroll2 (bar 2, AoutB), 0 to 255.
  virtual int ScrollValue(int bar) const = 0;

  // Text1 to Text8.
  virtual void SetText(int box, const std::string& text) = 0;
  // Shape1 to Shape4, width in twips.
  virtual void SetShapeWidth(int shape, float twips) = 0;
  // Check9 (bit 0) to Check16 (bit 7), the digital inputs.
  virtual void SetInputBox(int bit, bool ticked) = 0;

  // Marks Option2 as the selected option (Option1 loses it); runs no handler.
  virtual void SelectOption2() = 0;
  // One OK button, no icon, the program's title; returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void SetTimerPeriod(int milliseconds) = 0;
};

#endif
