/*
 * Watches the whole application for modal windows and answers each from the event loop. The event
 * filter passes a shown modal to noteShown, which records it and queues a call to answer; that
 * call runs a handler or the default, closes what is still open and marks the record. Records are
 * found by list index, so a generation number ties each queued answer to the list it was made for.
 * The queries only read that list.
 */
#include "tests/support/modal_dispatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace test_support {

namespace {

ModalDispatcher* Living = nullptr;

// A box titled "Error", named "box", with text "No chip" gives: QMessageBox "Error" (box): No
// chip. Empty names and texts are left out.
QString Describe(const ShownModal& modal) {
  QString line = modal.type + QStringLiteral(" \"") + modal.title + QLatin1Char('"');
  if (!modal.name.isEmpty()) line += QStringLiteral(" (") + modal.name + QLatin1Char(')');
  if (!modal.text.isEmpty()) line += QStringLiteral(": ") + modal.text;
  return line;
}

// Closes a modal as its OK button (a message box) or its Cancel does.
void Close(QWidget& modal) {
  // Clicking the button, rather than accepting the dialog, emits its signals and makes OK the
  // box's result. A box without OK falls through to reject().
  if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
      return;
    }
  }
  if (auto* dialog = qobject_cast<QDialog*>(&modal))
    dialog->reject();
  else
    modal.close();
}

}  // namespace

ModalDispatcher::ModalDispatcher() {
  if (Living != nullptr)
    qFatal(
        "test_support::ModalDispatcher: a second dispatcher while one lives. A test application "
        "has exactly one, so that each modal window is noted once and answered once.");
  if (qApp == nullptr) qFatal("test_support::ModalDispatcher: construct it after the QApplication");
  Living = this;
  // A filter on the application object sees events before the widgets they are sent to.
  qApp->installEventFilter(this);
}

ModalDispatcher::~ModalDispatcher() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  Living = nullptr;
}

void ModalDispatcher::onMessageBox(std::function<void(QMessageBox&)> answer) {
  handle<QMessageBox>(std::move(answer));
}

void ModalDispatcher::onFileDialog(std::function<void(QFileDialog&)> answer) {
  handle<QFileDialog>(std::move(answer));
}

// Keeps only the address of the meta-object, which must outlive the handler; handle() passes a
// static one.
void ModalDispatcher::addHandler(const QMetaObject& type, std::function<void(QWidget&)> answer) {
  handlers_.push_back({&type, std::move(answer)});
}

void ModalDispatcher::reset() {
  handlers_.clear();
  forget();
}

void ModalDispatcher::forget() {
  shown_.clear();
  // An answer queued earlier still holds an index into the old list. If it was queued in
  // generation 3 and this makes it 4, it no longer marks whichever new record sits at that index.
  ++generation_;
}

QList<ShownModal> ModalDispatcher::messageBoxes() const {
  QList<ShownModal> boxes;
  for (const ShownModal& modal : shown_)
    if (modal.type == QLatin1String("QMessageBox")) boxes << modal;
  return boxes;
}

QStringList ModalDispatcher::boxTexts() const {
  QStringList texts;
  for (const ShownModal& box : messageBoxes()) texts << box.text;
  return texts;
}

QStringList ModalDispatcher::types() const {
  QStringList types;
  for (const ShownModal& modal : shown_) types << modal.type;
  return types;
}

QStringList ModalDispatcher::descriptions() const {
  QStringList lines;
  for (const ShownModal& modal : shown_) lines << Describe(modal);
  return lines;
}

QStringList ModalDispatcher::unexpected() const {
  QStringList lines;
  for (const ShownModal& modal : shown_)
    if (!modal.unexpected.isEmpty())
      lines << Describe(modal) + QStringLiteral(", ") + modal.unexpected;
  return lines;
}

bool ModalDispatcher::waitForShown(int count, std::chrono::milliseconds deadline) {
  // Looks at the first `count` records only: with a count of 2, a third modal still open does not
  // hold up the wait. Modals already answered since the last forget count too.
  const auto done = [&] {
    if (shown_.size() < count) return false;
    for (qsizetype i = 0; i < count; ++i)
      if (!shown_.at(i).answered) return false;
    return true;
  };
  return QTest::qWaitFor(done, static_cast<int>(deadline.count()));
}

bool ModalDispatcher::eventFilter(QObject* watched, QEvent* event) {
  // A dialog's exec() shows it modal and then runs its own event loop.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // Showing a window also sends show events to its child widgets, which are not windows and are
    // passed over.
    if (widget->isWindow() && widget->isModal()) noteShown(*widget);
  }
  // False lets the event go on to its widget.
  return false;
}

void ModalDispatcher::noteShown(QWidget& modal) {
  ShownModal record;
  record.type = QString::fromLatin1(modal.metaObject()->className());
  record.name = modal.objectName();
  record.title = modal.windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
    record.text = box->text();
    record.icon = box->icon();
    record.buttons = static_cast<int>(box->buttons().size());
  }
  shown_.push_back(record);
  // Posted now, run by the first event loop that turns next: the one the
  // modal's exec() starts.
  QMetaObject::invokeMethod(
      this,
      [this, modal = QPointer<QWidget>(&modal), index = shown_.size() - 1,
       generation = generation_] {
        if (modal) answer(*modal, index, generation);
      },
      Qt::QueuedConnection);
}

// Runs the chosen handler, closes the modal if it is still open, then marks the record. The steps
// allow for the handler deleting the modal or calling reset().
void ModalDispatcher::answer(QWidget& modal, qsizetype record, int generation) {
  const auto note = [&](const QString& unexpected) {
    if (generation == generation_ && record < shown_.size()) {
      shown_[record].answered = true;
      shown_[record].unexpected = unexpected;
    }
  };
  if (!modal.isVisible()) {  // closed by the program itself already
    note({});
    return;
  }
  // A copy: the handler may run a nested event loop (a click, another
  // modal) in which handlers are added or reset.
  std::function<void(QWidget&)> chosen;
  // Searched from the newest back: with QDialog registered first and QFileDialog second, a file
  // dialog gets the second handler and other dialogs the first.
  for (auto h = handlers_.crbegin(); h != handlers_.crend() && !chosen; ++h)
    if (modal.metaObject()->inherits(h->type)) chosen = h->answer;
  const bool isBox = qobject_cast<QMessageBox*>(&modal) != nullptr;
  // Taken before the handler runs, as the modal may be gone when the warning is printed.
  const QString described = QString::fromLatin1(modal.metaObject()->className()) +
                            QStringLiteral(" \"") + modal.windowTitle() + QLatin1Char('"');
  QString unexpected;
  if (!chosen && !isBox) unexpected = QStringLiteral("which nobody handled");
  // Turns null if the handler deletes the modal, so the check below does not touch a dead widget.
  QPointer<QWidget> alive(&modal);
  if (chosen) chosen(modal);
  if (alive && alive->isVisible()) {
    if (chosen && !isBox) unexpected = QStringLiteral("which its handler left open");
    Close(*alive);
  }
  // Marked only after closing, so waitForShown does not count a modal whose handler is still
  // running.
  note(unexpected);
  if (!unexpected.isEmpty())
    qWarning("test_support::ModalDispatcher: closed %s, %s", qPrintable(described),
             qPrintable(unexpected));
}

}  // namespace test_support
