// The panel against a pseudo-terminal peer, through the real SERVA.
#include "shell/terminal/terminal_panel.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "pty_peer.h"
#include "serialline/serva.h"
#include "shell/port_number.h"

using shell::TerminalPanel;
using shell::testing::PtyPeer;
using Bytes = std::vector<std::uint8_t>;

namespace {
// The mapping lives in this process's environment, so any number would do;
// the window itself only ever uses 1 to 9.
constexpr int kCom = 7;
}  // namespace

class TerminalPanelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<PtyPeer> peer;
  std::unique_ptr<QTimer> timer1;
  std::unique_ptr<TerminalPanel> panel;

  template <typename T>
  T* child(const char* name) {
    T* found = panel->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no child %s", name);
    return found;
  }
  QPlainTextEdit* field(const char* name) { return child<QPlainTextEdit>(name); }
  QComboBox* baudSel() { return child<QComboBox>("BaudSel"); }

  // What the window does on entering the "Terminal" tab.
  void enterTab() {
    CLOSECOM();
    OPENCOM(("COM" + std::to_string(shell::PortNumber) + ":9600,N,8,1").c_str());
    TIMEOUTS(300);
    panel->resetTerminal();
    timer1->start();
    CLEARBUFFER();
  }

  // Runs Timer1's tick until `done` holds; bytes from the peer take a moment
  // to reach the port's input.
  bool tickUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      panel->Timer1Timer();
      QCoreApplication::processEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void type(QWidget* target, const QString& text) {
    for (QChar ch : text) {
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }

 private slots:
  void init() {
    shell::PortNumber = kCom;
    peer = std::make_unique<PtyPeer>(kCom);
    QVERIFY(peer->ok());
    timer1 = std::make_unique<QTimer>();
    timer1->setInterval(100);
    panel = std::make_unique<TerminalPanel>(nullptr, timer1.get());
    panel->selectBaudEntry(5);
    panel->show();
    enterTab();
    timer1->stop();  // the tests run the tick themselves
    QCOMPARE(peer->speed(), speed_t(B9600));
    peer->opensSinceLastAsked();
  }

  void cleanup() {
    CLOSECOM();
    panel.reset();
    timer1.reset();
    peer.reset();
  }

  void controlsSitWhereTheyBelong() {
    QCOMPARE(panel->objectName(), QStringLiteral("PanelTerminal"));
    QCOMPARE(panel->size(), QSize(473, 305));
    struct Expected {
      const char* name;
      QRect geometry;
      QString text;
      int pixelSize;
    };
    for (const Expected& e : {
             Expected{"Label8", {16, 4, 64, 13}, "Bytes senden", 11},
             Expected{"Label9", {112, 4, 82, 13}, "Bytes empfangen", 11},
             Expected{"Label10", {16, 156, 59, 13}, "Text senden", 11},
             Expected{"Label11", {224, 156, 77, 13}, "Text empfangen", 11},
             Expected{"Label2", {400, 65, 32, 16}, "Baud", 13},
         }) {
      auto* label = child<QLabel>(e.name);
      QCOMPARE(label->pos(), e.geometry.topLeft());
      QCOMPARE(label->height(), e.geometry.height());
      // Where the stand-in font is wider than the original, the label grows
      // to the right rather than cut its text off.
      QVERIFY(label->width() >= e.geometry.width());
      QVERIFY(label->width() >= label->sizeHint().width());
      QCOMPARE(label->text(), e.text);
      QCOMPARE(label->font().pixelSize(), e.pixelSize);
    }
    struct Field {
      const char* name;
      QRect geometry;
      bool readOnly;
    };
    for (const Field& f : {Field{"MemoBinOut", {16, 24, 81, 121}, false},
                           Field{"MemoBinIn", {112, 24, 273, 121}, true},
                           Field{"MemoTextOut", {16, 176, 185, 121}, false},
                           Field{"MemoTextIn", {216, 176, 169, 121}, true}}) {
      QCOMPARE(field(f.name)->geometry(), f.geometry);
      QCOMPARE(field(f.name)->isReadOnly(), f.readOnly);
      QVERIFY(field(f.name)->toPlainText().isEmpty());
    }
    // Like the labels, the box grows to the right where the stand-in font
    // needs it to show the longest rate, but never past the panel's edge.
    QCOMPARE(baudSel()->pos(), QPoint(400, 36));
    QCOMPARE(baudSel()->height(), 21);
    QVERIFY(baudSel()->width() >= 57);
    QVERIFY(baudSel()->width() >= std::min(baudSel()->sizeHint().width(), 473 - 400));
    QVERIFY(baudSel()->geometry().right() < 473);
    QVERIFY(baudSel()->isEditable());
    QStringList rates;
    for (int i = 0; i < baudSel()->count(); ++i) rates << baudSel()->itemText(i);
    QCOMPARE(rates, QStringList({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400",
                                 "115200"}));
    QCOMPARE(baudSel()->currentText(), QStringLiteral("9600"));
    auto* clear = child<QPushButton>("Clear");
    QCOMPARE(clear->geometry(), QRect(392, 240, 73, 25));
    QCOMPARE(clear->text(), QStringLiteral("Clear"));
  }

  void decimalEntrySendsEachValueOnEnter() {
    QPlainTextEdit* binOut = field("MemoBinOut");
    QTest::keyClicks(binOut, "65");
    QTest::keyClick(binOut, Qt::Key_Return);
    QTest::keyClicks(binOut, "300");
    QTest::keyClick(binOut, Qt::Key_Return);
    QTest::keyClick(binOut, Qt::Key_Enter);  // the keypad's Enter as well
    QTest::keyClicks(binOut, "1x2");
    QTest::keyClick(binOut, Qt::Key_Return);
    QTest::keyClicks(binOut, "12");
    QTest::keyClick(binOut, Qt::Key_Backspace);
    QTest::keyClick(binOut, Qt::Key_Return);
    QTest::keyClicks(binOut, "254");
    QTest::keyClick(binOut, Qt::Key_Return);
    QCOMPARE(peer->receiveUntil(254), (Bytes{65, 255, 0, 12, 12, 254}));
    // The field itself shows what was typed, Backspace deleting.
    QCOMPARE(binOut->toPlainText(), QStringLiteral("65\n300\n\n1x2\n1\n254\n"));
  }

  void textEntrySendsKeyByKeyButNotWhatIsPasted() {
    QPlainTextEdit* textOut = field("MemoTextOut");
    textOut->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    type(textOut, QStringLiteral("A"));
    QTest::keyClick(textOut, Qt::Key_Return);
    QTest::keyClick(textOut, Qt::Key_Backspace);
    type(textOut, QStringLiteral("\u00E4\u20AC"));  // Latin-1 has a code for one of them only
    QTest::keyClick(textOut, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(textOut, Qt::Key_Insert, Qt::ShiftModifier);
    type(textOut, QStringLiteral("Z"));
    QCOMPARE(peer->receiveUntil('Z'), (Bytes{'A', 13, 8, 0xE4, 'Z'}));
    // The pasted text did go into the field; it only was not sent.
    QCOMPARE(textOut->toPlainText(), QStringLiteral("A\u00E4\u20ACxyzxyzZ"));
  }

  void receivedBytesShowAsNumbersAndCharacters() {
    QPlainTextEdit* binIn = field("MemoBinIn");
    QPlainTextEdit* textIn = field("MemoTextIn");
    peer->send({72, 105});
    QVERIFY(tickUntil([&] { return binIn->toPlainText() == "72 105 "; }));
    peer->send({13, 10, 0xE4, 1, 0});
    QVERIFY(tickUntil([&] { return binIn->toPlainText() == "72 105 13 10 228 1 0 "; }));
    QCOMPARE(textIn->toPlainText(), QStringLiteral("Hi\u240D\n\u00E4\u2401"));

    // A line break in the middle of one tick's bytes, and the next tick goes
    // on in the new line.
    peer->send(Bytes(26, 'a'));
    QVERIFY(tickUntil([&] { return textIn->document()->blockCount() == 3; }));
    peer->send({'b'});
    QVERIFY(tickUntil([&] { return textIn->toPlainText().endsWith('b'); }));
    QCOMPARE(textIn->toPlainText(), QStringLiteral("Hi\u240D\n\u00E4\u2401") + QString(24, 'a') +
                                        "\n" + QString(2, 'a') + "b");
  }

  void clearEmptiesTheFieldsButKeepsTypedDigits() {
    type(field("MemoTextOut"), "x");
    QTest::keyClicks(field("MemoBinOut"), "4");
    peer->send({'x'});
    QVERIFY(tickUntil([&] { return !field("MemoTextIn")->toPlainText().isEmpty(); }));
    QTest::mouseClick(child<QPushButton>("Clear"), Qt::LeftButton);
    for (const char* name : {"MemoBinOut", "MemoBinIn", "MemoTextOut", "MemoTextIn"}) {
      QVERIFY2(field(name)->toPlainText().isEmpty(), name);
    }
    QTest::keyClicks(field("MemoBinOut"), "2");
    QTest::keyClick(field("MemoBinOut"), Qt::Key_Return);
    QCOMPARE(peer->receiveUntil(42), (Bytes{'x', 42}));
    peer->send({7});
    QVERIFY(tickUntil([&] { return field("MemoBinIn")->toPlainText() == "7 "; }));
  }

  void baudChangeReopensAtTheChosenRate() {
    QComboBox* sel = baudSel();
    QVERIFY(!timer1->isActive());
    sel->setFocus();
    QTest::keyClick(sel, Qt::Key_Down);
    QCOMPARE(sel->currentText(), QStringLiteral("19200"));
    QCOMPARE(peer->opensSinceLastAsked(), 1);
    QCOMPARE(peer->speed(), speed_t(B19200));
    QVERIFY(timer1->isActive());

    // Every typed character reopens the port with the text as it stands;
    // only the complete rate is one the line takes.
    peer->markSpeed(B50);
    sel->lineEdit()->selectAll();
    QTest::keyClicks(sel->lineEdit(), "4800");
    QCOMPARE(sel->currentText(), QStringLiteral("4800"));
    QCOMPARE(peer->opensSinceLastAsked(), 4);
    QCOMPARE(peer->speed(), speed_t(B4800));

    // The reopened port carries bytes both ways.
    type(field("MemoTextOut"), "Q");
    QCOMPARE(peer->receiveUntil('Q'), Bytes{'Q'});
    peer->send({'R'});
    QVERIFY(tickUntil([&] { return field("MemoTextIn")->toPlainText() == "R"; }));
  }

  void baudChangeWithoutPortOpensNothing() {
    shell::PortNumber = 0;
    QTest::keyClick(baudSel(), Qt::Key_Down);
    QCOMPARE(peer->opensSinceLastAsked(), 0);
    // The port held before is closed: what is typed now goes nowhere, and
    // the poll finds nothing.
    type(field("MemoTextOut"), "A");
    panel->Timer1Timer();
    QVERIFY(field("MemoBinIn")->toPlainText().isEmpty());
    QCOMPARE(INBUFFER(), 0u);
  }

  void windowCreationSelectsARateWithoutReopening() {
    QTest::keyClick(baudSel(), Qt::Key_Down);
    peer->opensSinceLastAsked();
    panel->selectBaudEntry(5);
    QCOMPARE(baudSel()->currentText(), QStringLiteral("9600"));
    QCOMPARE(peer->opensSinceLastAsked(), 0);
    QCOMPARE(peer->speed(), speed_t(B19200));
  }

  void enteringTheTabEmptiesFieldsAndRunsAt9600() {
    for (int i = 0; i < 3; ++i) QTest::keyClick(baudSel(), Qt::Key_Down);
    QCOMPARE(baudSel()->currentText(), QStringLiteral("115200"));
    QCOMPARE(peer->speed(), speed_t(B115200));
    QTest::keyClicks(field("MemoBinOut"), "77");
    type(field("MemoTextOut"), "t");
    peer->send({'r'});
    QVERIFY(tickUntil([&] { return !field("MemoTextIn")->toPlainText().isEmpty(); }));
    peer->opensSinceLastAsked();

    enterTab();
    QCOMPARE(peer->opensSinceLastAsked(), 1);  // the window's own open, nothing more
    QCOMPARE(peer->speed(), speed_t(B9600));
    QCOMPARE(baudSel()->currentText(), QStringLiteral("115200"));
    for (const char* name : {"MemoBinOut", "MemoBinIn", "MemoTextOut", "MemoTextIn"}) {
      QVERIFY2(field(name)->toPlainText().isEmpty(), name);
    }
    // The digits typed before the entry are gone.
    QTest::keyClick(field("MemoBinOut"), Qt::Key_Return);
    QCOMPARE(peer->receiveUntil(0), (Bytes{'t', 0}));
  }
};

QTEST_MAIN(TerminalPanelTest)
#include "terminal_panel_test.moc"
