// The one answerer of modal windows in a test application. Every modal
// widget is noted the moment it shows, before anybody answers it, and is
// answered from a queued call, which runs once its exec() loop turns: by the
// handler registered for its type, or else a message box with its OK button.
// A modal of any other type that nobody handles is closed and noted as
// unexpected. Two answerers would race for the same box (and the one that
// lost would not know of it), so a second dispatcher while one lives ends the
// test application.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "tests/support/generous_wait.h"

class QFileDialog;
class QWidget;

namespace test_support {

// A modal widget as the user saw it when it appeared.
struct ShownModal {
  QString type;   // its class, "QMessageBox" or "QFileDialog"
  QString name;   // its object name
  QString title;  // its window title
  // A message box's text, icon and number of buttons.
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  // Its handler, or the default, has run.
  bool answered = false;
  // Why it was unexpected: nobody handled it, or its handler left it open.
  QString unexpected;
};

class ModalDispatcher : public QObject {
 public:
  ModalDispatcher();
  ~ModalDispatcher() override;
  ModalDispatcher(const ModalDispatcher&) = delete;
  ModalDispatcher& operator=(const ModalDispatcher&) = delete;

  // Answers every modal that is a `Widget` (or derived from it); the last
  // handler registered for a matching type wins. A message box its handler
  // leaves open is closed with OK.
  template <typename Widget>
  void handle(std::function<void(Widget&)> answer) {
    addHandler(Widget::staticMetaObject,
               [answer = std::move(answer)](QWidget& w) { answer(static_cast<Widget&>(w)); });
  }
  void onMessageBox(std::function<void(QMessageBox&)> answer);
  void onFileDialog(std::function<void(QFileDialog&)> answer);

  // Drops the handlers and what was shown: the start of a test. Handlers
  // often hold a test's locals, so a test application resets between tests.
  void reset();
  // Forgets what was shown, keeping the handlers.
  void forget();

  // Every modal shown since the last reset or forget, in order.
  const QList<ShownModal>& shown() const { return shown_; }
  QList<ShownModal> messageBoxes() const;
  QStringList boxTexts() const;
  QStringList types() const;
  // One line for each modal shown: its type, title, name and text.
  QStringList descriptions() const;
  // One line for each modal that was unexpected, saying what it was.
  QStringList unexpected() const;

  // Handles events until `count` modals have shown (and been answered), or
  // the deadline passes; says whether they did.
  bool waitForShown(int count, std::chrono::milliseconds deadline = kGenerousWait);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Handler {
    const QMetaObject* type;
    std::function<void(QWidget&)> answer;
  };
  void addHandler(const QMetaObject& type, std::function<void(QWidget&)> answer);
  void noteShown(QWidget& modal);
  void answer(QWidget& modal, qsizetype record, int generation);

  QList<Handler> handlers_;
  QList<ShownModal> shown_;
  int generation_ = 0;  // counts forgets: an answer notes itself only in its own list
};

}  // namespace test_support
