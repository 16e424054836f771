// The form TELMA: the controls of the I/O panel at their places, and the
// narrow view the panel's logic reads and writes them through.
#ifndef IOPANEL_FORM_TELMA_FORM_H
#define IOPANEL_FORM_TELMA_FORM_H

#include <QWidget>
#include <array>
#include <functional>

#include "iopanel/panel_view.h"

class BarShape;
class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QTimer;
class TelmaPanel;

class TelmaForm final : public QWidget, public PanelView {
 public:
  TelmaForm();

  // Wires the controls' events to the panel's handlers.
  void Attach(TelmaPanel& panel);

  bool OutputBoxTicked(int bit) const override;
  int ScrollValue(int bar) const override;
  void SetText(int box, const std::string& text) override;
  void SetShapeWidth(int shape, float twips) override;
  void SetInputBox(int bit, bool ticked) override;
  void SelectOption2() override;
  void ShowMessage(const std::string& text) override;
  void SetTimerPeriod(int milliseconds) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildInputs();
  void BuildOutputs();
  void BuildOptions();

  std::array<QLineEdit*, 9> text_{};      // Text1 .. Text8
  std::array<BarShape*, 5> shape_{};      // Shape1 .. Shape4
  std::array<QCheckBox*, 17> check_{};    // Check1 .. Check16
  std::array<QScrollBar*, 3> hscroll_{};  // HScroll1, HScroll2
  QRadioButton* option1_ = nullptr;
  QRadioButton* option2_ = nullptr;
  QTimer* timer1_ = nullptr;
  std::function<void()> unload_;
};

#endif
