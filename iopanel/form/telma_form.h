// The form TELMA: the controls of the I/O panel at their places, and the
// narrow view the panel's logic reads and writes them through.
#ifndef IOPANEL_FORM_TELMA_FORM_H
#define IOPANEL_FORM_TELMA_FORM_H

#include <QWidget>
#include <array>
#include <functional>

#include "iopanel/panel_view.h"
#include "iopanel/serva_library.h"

class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace iopanel {

class BarShape;
class TelmaPanel;

class TelmaForm final : public QWidget, public PanelView {
 public:
  // What the program does with a binding that failed in a handler.
  using BindingFailed = std::function<void(const BindingFailure& failure)>;

  TelmaForm();

  // Wires the controls' events to the panel's handlers, each through run().
  void attach(TelmaPanel& panel, BindingFailed bindingFailed);
  // Runs one of the panel's handlers. A binding that fails in it ends the
  // handler there and goes to `bindingFailed`, once; from then on the form
  // runs no handler, since none can do its work without the library.
  void run(const std::function<void()>& handler);

  bool digitalOutputTicked(int bit) const override;
  int aoutAScroll() const override;
  int aoutBScroll() const override;
  void showAoutAVolts(const std::string& text) override;
  void showAoutBVolts(const std::string& text) override;
  void showDigitalOutputsValue(const std::string& text) override;
  void showAnalogInputBar(int channel, float twips) override;
  void showAnalogInputVolts(int channel, const std::string& text) override;
  void showDigitalInputsValue(const std::string& text) override;
  void setDigitalInput(int bit, bool ticked) override;
  void selectOption2() override;
  void showMessage(const std::string& text) override;
  void setTimerPeriod(int milliseconds) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildInputs();
  void buildOutputs();
  void buildOptions();

  std::array<QLineEdit*, 4> ainText_{};      // Text1 .. Text4
  std::array<BarShape*, 4> ainShape_{};      // Shape1 .. Shape4
  QLineEdit* dinText_ = nullptr;             // Text5
  std::array<QLineEdit*, 2> aoutText_{};     // Text6, Text7
  QLineEdit* doutText_ = nullptr;            // Text8
  std::array<QCheckBox*, 8> doutCheck_{};    // Check1 .. Check8, bit 0 .. 7
  std::array<QCheckBox*, 8> dinCheck_{};     // Check9 .. Check16, bit 0 .. 7
  std::array<QScrollBar*, 2> aoutScroll_{};  // HScroll1, HScroll2
  QRadioButton* option1_ = nullptr;
  QRadioButton* option2_ = nullptr;
  QTimer* timer1_ = nullptr;
  std::function<void()> unload_;
  BindingFailed bindingFailed_;
  bool bindingHasFailed_ = false;
};

}  // namespace iopanel

#endif
