// What the panel's logic needs of its window: the controls it reads the
// outputs from and writes the inputs into, each by what it shows, and the
// message box.
#ifndef IOPANEL_PANEL_VIEW_H
#define IOPANEL_PANEL_VIEW_H

#include <string>

namespace iopanel {

class PanelView {
 public:
  virtual ~PanelView() = default;

  // Check1 (bit 0) to Check8 (bit 7): the digital outputs to send.
  virtual bool digitalOutputTicked(int bit) const = 0;
  // HScroll1 and HScroll2, 0 to 255: the analog outputs AoutA and AoutB.
  virtual int aoutAScroll() const = 0;
  virtual int aoutBScroll() const = 0;

  // Text6 and Text7: the voltages AoutA and AoutB are set to.
  virtual void showAoutAVolts(const std::string& text) = 0;
  virtual void showAoutBVolts(const std::string& text) = 0;
  // Text8: the byte the digital outputs were sent as.
  virtual void showDigitalOutputsValue(const std::string& text) = 0;
  // Shape1 to Shape4 (width in twips) and Text1 to Text4: the analog inputs
  // AinA to AinD, channel 0 to 3.
  virtual void showAnalogInputBar(int channel, float twips) = 0;
  virtual void showAnalogInputVolts(int channel, const std::string& text) = 0;
  // Text5: the byte the digital inputs replied.
  virtual void showDigitalInputsValue(const std::string& text) = 0;
  // Check9 (bit 0) to Check16 (bit 7), the digital inputs.
  virtual void setDigitalInput(int bit, bool ticked) = 0;

  // Marks Option2 as the selected option (Option1 loses it); runs no handler.
  virtual void selectOption2() = 0;
  // One OK button, no icon, the program's title; returns when it is closed.
  virtual void showMessage(const std::string& text) = 0;
  virtual void setTimerPeriod(int milliseconds) = 0;
};

}  // namespace iopanel

#endif
