/*
 * Builds a fixed-size window of inputs, outputs and port options, and carries data both ways
 * between its controls and the panel's logic. The constructor creates the controls and a stopped
 * timer; attach() then connects their signals, so nothing set during construction reaches a
 * handler. User actions and timer ticks go through run() to the panel, which reads and writes the
 * controls through the PanelView overrides. The first setTimerPeriod() call starts the ticking. A
 * failed binding sets a flag that run() checks first, which turns off the handlers for good.
 */
#include "iopanel/form/telma_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "desktop/ms_sans_serif.h"
#include "iopanel/form/bar_shape.h"
#include "iopanel/form/message_boxes.h"
#include "iopanel/form/twips.h"
#include "iopanel/telma_panel.h"

namespace iopanel {
namespace {

QFont BoldFont(double points) {
  return desktop::MsSansSerifPoints(points, true);
}

QString Name(const char* kind, int number) {
  return QString::fromLatin1(kind) + QString::number(number);
}

// `place` is already in pixels, so callers convert with TwipsRect first; Label and CheckBox take
// twips and convert them themselves.
QLineEdit* TextBox(QWidget* parent, int number, QRect place, const char* text) {
  auto* box = new QLineEdit(QString::fromLatin1(text), parent);
  box->setObjectName(Name("Text", number));
  box->setFont(BoldFont(13.5));
  box->setGeometry(place);
  return box;
}

// Without a width the label is sized to its text, so a caption placed that way needs no measured
// box.
void Label(QWidget* parent, const char* text, int x, int y, int width = 0, int height = 0) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  if (width > 0) {
    label->setGeometry(TwipsRect(x, y, width, height));
  } else {
    label->move(Pixels(x), Pixels(y));
    label->adjustSize();
  }
}

QCheckBox* CheckBox(QWidget* parent, int number, int x, int y) {
  auto* box = new QCheckBox(parent);  // no caption, only as wide as its box
  box->setObjectName(Name("Check", number));
  box->setGeometry(TwipsRect(x, y, 255, 255));
  return box;
}

}  // namespace

TelmaForm::TelmaForm() {
  setObjectName(QStringLiteral("TELMA"));
  setWindowTitle(QStringLiteral("TELMA Interface"));
  setFont(BoldFont(8.25));
  move(Pixels(1590), Pixels(1500));
  setFixedSize(Pixels(6765), Pixels(7035));

  // The three builders fill the member pointers that attach() and the view methods use without a
  // null check. Qt's parent-child ownership deletes the controls with the form.
  buildInputs();
  buildOutputs();
  buildOptions();

  // 100 ms as designed; start-up sets the poll period and starts it.
  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(100);
}

void TelmaForm::buildInputs() {
  auto* frame1 = new QGroupBox(QStringLiteral("Inputs"), this);
  frame1->setObjectName(QStringLiteral("Frame1"));
  frame1->setGeometry(TwipsRect(120, 120, 6495, 3735));

  const char* names[] = {"AinA", "AinB", "AinC", "AinD"};
  for (int i = 0; i < 4; ++i) {
    // Rows are 600 twips, or 40 pixels, apart: 480, 1080, 1680 and 2280. The text boxes start 120
    // twips higher than their row.
    const int row = 480 + 600 * i;
    Label(frame1, names[i], 120, row, 495, 255);
    auto* picture = new QWidget(frame1);
    picture->setObjectName(Name("Picture", i + 1));
    picture->setGeometry(TwipsRect(720, row, 3975, 255));
    // A plain child widget shows its parent's background unless told to fill its own; this gives
    // the bar a field in the Base colour.
    picture->setAutoFillBackground(true);
    picture->setBackgroundRole(QPalette::Base);
    const auto channel = static_cast<std::size_t>(i);
    ainShape_[channel] = new BarShape(picture, 75, 255);
    ainShape_[channel]->setObjectName(Name("Shape", i + 1));
    ainText_[channel] = TextBox(frame1, i + 1, TwipsRect(4920, 360 + 600 * i, 1335, 435), "");
  }

  Label(frame1, "Din", 240, 3120);
  // Bit 7 at the left to bit 0 at the right.
  for (int bit = 7; bit >= 0; --bit) {
    // Bit 7 is Check16 at x 840 and bit 0 is Check9 at x 840 + 480 * 7 = 4200. The array is
    // indexed by bit, not by position.
    dinCheck_[static_cast<std::size_t>(bit)] =
        CheckBox(frame1, 9 + bit, 840 + 480 * (7 - bit), 3120);
  }

  // Text5 sits on the form, over the right end of the "Din" row.
  dinText_ = TextBox(this, 5, TwipsRect(5040, 3120, 1095, 435), "");
  // Text5 is a sibling of Frame1, not its child, so its place counts from the form's corner and it
  // must stack above the frame to be seen.
  dinText_->raise();
}

void TelmaForm::buildOutputs() {
  auto* frame2 = new QGroupBox(QStringLiteral("Outputs"), this);
  frame2->setObjectName(QStringLiteral("Frame2"));
  frame2->setGeometry(TwipsRect(120, 4080, 6495, 2295));

  const char* names[] = {"AoutA", "AoutB"};
  for (int i = 0; i < 2; ++i) {
    const int row = 480 + 600 * i;
    Label(frame2, names[i], 240, row, 615, 255);
    auto* bar = new QScrollBar(Qt::Horizontal, frame2);
    bar->setObjectName(Name("HScroll", i + 1));
    bar->setGeometry(TwipsRect(840, row, 3855, 255));
    bar->setRange(0, 255);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setValue(0);
    // A drag reports its value once, when the thumb is let go.
    bar->setTracking(false);
    // Takes the keyboard too, so that arrow and page keys step it; a Qt
    // scroll bar inverts its keys unless told otherwise, and the right arrow
    // must raise the value.
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setInvertedControls(false);
    aoutScroll_[static_cast<std::size_t>(i)] = bar;
    aoutText_[static_cast<std::size_t>(i)] =
        TextBox(frame2, 6 + i, TwipsRect(4920, 360 + 600 * i, 1095, 435), "0 V");
  }

  Label(frame2, "Dout", 360, 1800);
  for (int bit = 7; bit >= 0; --bit) {
    // The same layout as the inputs, with names from 1: bit 7 is Check8 at x 960, bit 0 is Check1
    // at x 4320.
    doutCheck_[static_cast<std::size_t>(bit)] =
        CheckBox(frame2, 1 + bit, 960 + 480 * (7 - bit), 1800);
  }
  doutText_ = TextBox(frame2, 8, TwipsRect(4920, 1680, 1095, 435), "0");
}

void TelmaForm::buildOptions() {
  option1_ = new QRadioButton(QStringLiteral("COM1"), this);
  option1_->setObjectName(QStringLiteral("Option1"));
  option1_->setGeometry(TwipsRect(1680, 6600, 1095, 255));
  option1_->setChecked(true);
  option1_->setEnabled(false);  // nothing enables it: the panel never goes back to COM1

  option2_ = new QRadioButton(QStringLiteral("COM2"), this);
  option2_->setObjectName(QStringLiteral("Option2"));
  option2_->setGeometry(TwipsRect(3240, 6600, 1095, 255));
}

// The lambdas and unload_ hold `panel` by reference, so it must outlive every event the form can
// still receive, closing included. Call this once: a second call would connect each signal again
// and run its handler twice.
void TelmaForm::attach(TelmaPanel& panel, BindingFailed bindingFailed) {
  bindingFailed_ = std::move(bindingFailed);
  // A change of selection toggles both buttons, one off and one on. Testing `selected` lets only
  // the newly chosen one reopen the port.
  connect(option1_, &QRadioButton::toggled, this, [this, &panel](bool selected) {
    if (selected) run([&panel] { panel.Option1Click(); });
  });
  connect(option2_, &QRadioButton::toggled, this, [this, &panel](bool selected) {
    if (selected) run([&panel] { panel.Option2Click(); });
  });
  connect(aoutScroll_[0], &QScrollBar::valueChanged, this,
          [this, &panel] { run([&panel] { panel.HScroll1Change(); }); });
  connect(aoutScroll_[1], &QScrollBar::valueChanged, this,
          [this, &panel] { run([&panel] { panel.HScroll2Change(); }); });
  connect(timer1_, &QTimer::timeout, this,
          [this, &panel] { run([&panel] { panel.Timer1Timer(); }); });
  // Kept unwrapped because closeEvent() passes it through run() itself.
  unload_ = [&panel] { panel.FormUnload(); };
}

// Catches BindingFailure alone; other exceptions pass through. Handlers can nest, since a message
// box opened by one keeps delivering events such as timer ticks.
void TelmaForm::run(const std::function<void()>& handler) {
  if (bindingHasFailed_) return;
  // The failure must not reach Qt, which calls the handler.
  try {
    handler();
  } catch (const BindingFailure& failure) {
    if (bindingHasFailed_) return;  // a handler run inside this one has told it
    // Set before the callback, so that events arriving while it runs start no further handler.
    bindingHasFailed_ = true;
    timer1_->stop();
    if (bindingFailed_) bindingFailed_(failure);
  }
}

// No signal of these boxes is connected: a tick takes effect when the next poll reads it. `bit`
// must be 0 to 7, as the index is not checked.
bool TelmaForm::digitalOutputTicked(int bit) const {
  return doutCheck_[static_cast<std::size_t>(bit)]->isChecked();
}

int TelmaForm::aoutAScroll() const {
  return aoutScroll_[0]->value();
}

int TelmaForm::aoutBScroll() const {
  return aoutScroll_[1]->value();
}

void TelmaForm::showAoutAVolts(const std::string& text) {
  aoutText_[0]->setText(QString::fromStdString(text));
}

void TelmaForm::showAoutBVolts(const std::string& text) {
  aoutText_[1]->setText(QString::fromStdString(text));
}

void TelmaForm::showDigitalOutputsValue(const std::string& text) {
  doutText_->setText(QString::fromStdString(text));
}

// `channel` must be 0 to 3, here and in showAnalogInputVolts(); neither checks it.
void TelmaForm::showAnalogInputBar(int channel, float twips) {
  ainShape_[static_cast<std::size_t>(channel)]->setWidthTwips(twips);
}

void TelmaForm::showAnalogInputVolts(int channel, const std::string& text) {
  ainText_[static_cast<std::size_t>(channel)]->setText(QString::fromStdString(text));
}

void TelmaForm::showDigitalInputsValue(const std::string& text) {
  dinText_->setText(QString::fromStdString(text));
}

// Also unconnected, so setting a box triggers nothing. A tick made by the user lasts until the
// next poll writes all eight.
void TelmaForm::setDigitalInput(int bit, bool ticked) {
  dinCheck_[static_cast<std::size_t>(bit)]->setChecked(ticked);
}

// Only option2_ is silenced. Option1 still reports that it was switched off, which its lambda in
// attach() ignores.
void TelmaForm::selectOption2() {
  // The logic runs the click itself, right after the selection.
  const QSignalBlocker quiet(option2_);
  option2_->setChecked(true);
}

void TelmaForm::showMessage(const std::string& text) {
  ShowProgramMessage(this, text);
}

// On a running timer setInterval() alone applies the new period; start() is needed just for the
// first call or after a stop.
void TelmaForm::setTimerPeriod(int milliseconds) {
  timer1_->setInterval(milliseconds);
  if (!timer1_->isActive()) timer1_->start();
}

// The port is closed through run(), so a binding failure there is reported and the window still
// closes. After an earlier failure, or before attach(), the unload step is skipped.
void TelmaForm::closeEvent(QCloseEvent* event) {
  if (unload_) run(unload_);
  QWidget::closeEvent(event);
}

}  // namespace iopanel
