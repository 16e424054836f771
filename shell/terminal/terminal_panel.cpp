#include "shell/terminal/terminal_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "desktop/ms_sans_serif.h"
#include "shell/terminal/baud_change.h"
#include "shell/terminal/byte_entry.h"
#include "shell/terminal/control_picture_field.h"
#include "shell/terminal/memo_batch.h"
#include "shell/terminal/narrow_combo_style.h"
#include "shell/terminal/plain_text_memo.h"
#include "shell/terminal/receive_poll.h"
#include "shell/terminal/terminal_clear.h"
#include "shell/terminal/terminal_state.h"
#include "shell/terminal/typed_codes.h"

namespace shell {
namespace {

// Hands every character typed into a field to a handler before the field
// inserts it, and lets the field go on to show it: the key presses, and the
// text an input method commits (dead keys, compose), which comes without one.
class KeyTap : public QObject {
 public:
  KeyTap(QObject* parent, std::function<void(std::uint8_t)> handler)
      : QObject(parent), handler_(std::move(handler)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      for (std::uint8_t code : TypedCodes(*static_cast<QKeyEvent*>(event))) handler_(code);
    } else if (event->type() == QEvent::InputMethod) {
      for (std::uint8_t code : CommittedCodes(*static_cast<QInputMethodEvent*>(event))) {
        handler_(code);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(std::uint8_t)> handler_;
};

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 int pixelSize) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(desktop::MsSansSerif(pixelSize));
  label->setGeometry(geometry);
  // The sizes are the texts' own in MS Sans Serif. A label sizes itself to
  // its text, so on a machine without that font the wider stand-in grows the
  // label to the right rather than cut the text off.
  const int needed = label->sizeHint().width();
  if (needed > geometry.width()) label->resize(needed, geometry.height());
  return label;
}

QPlainTextEdit* AddField(QWidget* parent, const char* name, QRect geometry, bool readOnly,
                         QPlainTextEdit* field = nullptr) {
  if (field == nullptr) field = new QPlainTextEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setGeometry(geometry);
  field->setFont(desktop::MsSansSerif(11));
  field->setReadOnly(readOnly);
  if (readOnly) {
    // The poll breaks the received lines itself; wrapping would split the
    // field's lines from the ones it counts. Nothing typed, nothing to undo.
    field->setLineWrapMode(QPlainTextEdit::NoWrap);
    field->setUndoRedoEnabled(false);
  }
  return field;
}

}  // namespace

struct TerminalPanel::Impl {
  Impl(QTimer* timer, serva::ComPort& comPort, const std::int32_t& portNumberOfWindow)
      : timer1(timer), port(comPort), portNumber(portNumberOfWindow) {}

  QTimer* timer1;
  TerminalState state;
  serva::ComPort& port;
  const std::int32_t& portNumber;

  QPlainTextEdit* binOut = nullptr;
  QPlainTextEdit* binIn = nullptr;
  QPlainTextEdit* textOut = nullptr;
  QPlainTextEdit* textIn = nullptr;
  QComboBox* baudSel = nullptr;

  std::unique_ptr<PlainTextMemo> MemoBinOut, MemoBinIn, MemoTextOut, MemoTextIn;

  TerminalFields fields() { return {*MemoBinIn, *MemoBinOut, *MemoTextIn, *MemoTextOut}; }

  void Memo1OnkeyPress(std::uint8_t key) { EnterDecimalKey(state, key, port); }
  void Memo3OnkeyPress(std::uint8_t key) { SendTextKey(key, port); }

  void BaudSelChange(const QString& text) {
    ReopenAtBaud(port, portNumber, text.toLatin1().toStdString());
    if (timer1 != nullptr) timer1->start();
  }

  void ClearClick() { ClearTerminal(state, fields()); }

  void Timer1Timer() {
    MemoBatch bin(*MemoBinIn);
    MemoBatch text(*MemoTextIn);
    if (ReceivePoll(state, port, bin, text) == 0) return;
    if (bin.apply()) MemoBinIn->showEnd();
    if (text.apply()) MemoTextIn->showEnd();
  }
};

TerminalPanel::TerminalPanel(QWidget* parent, QTimer* timer1, serva::ComPort& port,
                             const std::int32_t& portNumber)
    : QFrame(parent), impl_(std::make_unique<Impl>(timer1, port, portNumber)) {
  setObjectName(QStringLiteral("PanelTerminal"));
  setFrameShape(QFrame::NoFrame);
  resize(473, 305);

  Impl& d = *impl_;
  AddLabel(this, "Label8", QStringLiteral("Bytes senden"), QRect(16, 4, 64, 13), 11);
  d.binOut = AddField(this, "MemoBinOut", QRect(16, 24, 81, 121), false);
  AddLabel(this, "Label9", QStringLiteral("Bytes empfangen"), QRect(112, 4, 82, 13), 11);
  d.binIn = AddField(this, "MemoBinIn", QRect(112, 24, 273, 121), true);
  AddLabel(this, "Label10", QStringLiteral("Text senden"), QRect(16, 156, 59, 13), 11);
  d.textOut = AddField(this, "MemoTextOut", QRect(16, 176, 185, 121), false);
  AddLabel(this, "Label11", QStringLiteral("Text empfangen"), QRect(224, 156, 77, 13), 11);
  // Received control codes show as their pictures, drawn large enough to read.
  d.textIn =
      AddField(this, "MemoTextIn", QRect(216, 176, 169, 121), true, new ControlPictureField(this));

  d.baudSel = new QComboBox(this);
  d.baudSel->setObjectName(QStringLiteral("BaudSel"));
  d.baudSel->setGeometry(400, 36, 57, 21);
  d.baudSel->setFont(desktop::MsSansSerif(11));
  auto* narrow = new NarrowComboStyle;
  narrow->setParent(d.baudSel);
  d.baudSel->setStyle(narrow);
  d.baudSel->setEditable(true);
  // A typed rate is used as it stands; it does not become an item of the list.
  d.baudSel->setInsertPolicy(QComboBox::NoInsert);
  // Nor is it completed to an item while typing: each character reopens the
  // port with the text exactly as the user has typed it so far.
  d.baudSel->setCompleter(nullptr);
  d.baudSel->addItems({QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                       QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                       QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("115200")});

  AddLabel(this, "Label2", QStringLiteral("Baud"), QRect(400, 65, 32, 16), 13);

  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  clear->setObjectName(QStringLiteral("Clear"));
  clear->setGeometry(392, 240, 73, 25);

  d.MemoBinOut = std::make_unique<PlainTextMemo>(*d.binOut);
  d.MemoBinIn = std::make_unique<PlainTextMemo>(*d.binIn);
  d.MemoTextOut = std::make_unique<PlainTextMemo>(*d.textOut);
  d.MemoTextIn = std::make_unique<PlainTextMemo>(*d.textIn);

  d.binOut->installEventFilter(new KeyTap(this, [&d](std::uint8_t k) { d.Memo1OnkeyPress(k); }));
  d.textOut->installEventFilter(new KeyTap(this, [&d](std::uint8_t k) { d.Memo3OnkeyPress(k); }));
  connect(d.baudSel, &QComboBox::currentTextChanged, this,
          [&d](const QString& text) { d.BaudSelChange(text); });
  connect(clear, &QPushButton::clicked, this, [&d] { d.ClearClick(); });
}

TerminalPanel::~TerminalPanel() {
  // The controls' handlers reach into impl_; the controls go first so that
  // none of them can run a handler on a state that is already gone.
  const QObjectList controls = children();
  qDeleteAll(controls);
}

void TerminalPanel::selectBaudEntry(int index) {
  const QSignalBlocker quiet(impl_->baudSel);
  impl_->baudSel->setCurrentIndex(index);
}

void TerminalPanel::resetTerminal() {
  shell::ResetTerminal(impl_->state, impl_->fields());
}

void TerminalPanel::Timer1Timer() {
  impl_->Timer1Timer();
}

}  // namespace shell
