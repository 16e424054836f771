// The panel against a pseudo-terminal peer, through the real SERVA.
#include "shell/terminal/terminal_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "serialline/serva.h"
#include "shell/window/linked_serva_port.h"
#include "tests/support/pty_peer.h"

using shell::TerminalPanel;
using test_support::Bytes;
using test_support::PtyPeer;
using namespace std::chrono_literals;

namespace {
// The mapping lives in this process's environment, so any number would do;
// the window itself only ever uses 1 to 9.
constexpr int kCom = 7;
}  // namespace

class TerminalPanelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<PtyPeer> peer;
  shell::LinkedServaPort port;
  // The window's port number, which the panel reads on a baud change.
  std::int32_t portNumber = 0;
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
    OPENCOM(("COM" + std::to_string(portNumber) + ":9600,N,8,1").c_str());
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
    portNumber = kCom;
    peer = std::make_unique<PtyPeer>(kCom, PtyPeer::Options{.watchOpens = true});
    QVERIFY(peer->ok());
    timer1 = std::make_unique<QTimer>();
    timer1->setInterval(100);
    panel = std::make_unique<TerminalPanel>(nullptr, timer1.get(), port, portNumber);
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
    // The 8-point labels are MS Sans Serif itself; the 13-pixel "Baud" is a
    // size its one strike does not serve, and takes the stand-in.
    struct Expected {
      const char* name;
      QRect geometry;
      QString text;
      int pixelSize;
      const char* family;
    };
    for (const Expected& e : {
             Expected{"Label8", {16, 4, 64, 13}, "Bytes senden", 11, "MS Sans Serif"},
             Expected{"Label9", {112, 4, 82, 13}, "Bytes empfangen", 11, "MS Sans Serif"},
             Expected{"Label10", {16, 156, 59, 13}, "Text senden", 11, "MS Sans Serif"},
             Expected{"Label11", {224, 156, 77, 13}, "Text empfangen", 11, "MS Sans Serif"},
             Expected{"Label2", {400, 65, 32, 16}, "Baud", 13, "FreeSans"},
         }) {
      auto* label = child<QLabel>(e.name);
      QCOMPARE(label->geometry(), e.geometry);
      QCOMPARE(label->text(), e.text);
      QCOMPARE(label->font().pixelSize(), e.pixelSize);
      QCOMPARE(QFontInfo(label->font()).family(), QString::fromLatin1(e.family));
      // The text is whole in the label's own width.
      QVERIFY2(label->fontMetrics().horizontalAdvance(e.text) <= e.geometry.width(), e.name);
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
      QCOMPARE(QFontInfo(field(f.name)->font()).family(), QStringLiteral("MS Sans Serif"));
      QVERIFY(field(f.name)->toPlainText().isEmpty());
    }
    QCOMPARE(baudSel()->geometry(), QRect(400, 36, 57, 21));
    QCOMPARE(QFontInfo(baudSel()->font()).family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(baudSel()->isEditable());
    QStringList rates;
    for (int i = 0; i < baudSel()->count(); ++i) rates << baudSel()->itemText(i);
    QCOMPARE(rates, QStringList({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400",
                                 "115200"}));
    QCOMPARE(baudSel()->currentText(), QStringLiteral("9600"));
    // The longest rate shows whole in the box's text part.
    QLineEdit* rateText = baudSel()->lineEdit();
    // The box's text part keeps two pixels of margin on either side of the text.
    QVERIFY(rateText->fontMetrics().horizontalAdvance(QStringLiteral("115200")) + 2 * 2 <=
            rateText->contentsRect().width());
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
    QCOMPARE(peer->readUntil(254, 5s), (Bytes{65, 255, 0, 12, 12, 254}));
    // The field itself shows what was typed, Backspace deleting.
    QCOMPARE(binOut->toPlainText(), QStringLiteral("65\n300\n\n1x2\n1\n254\n"));
  }

  void textEntrySendsEveryCharacterButNotWhatIsPasted() {
    QPlainTextEdit* textOut = field("MemoTextOut");
    textOut->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    const auto key = [textOut](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
      return [=] { QTest::keyClick(textOut, k, mods); };
    };
    const auto typed = [this, textOut](const QString& text) {
      return [this, textOut, text] { type(textOut, text); };
    };
    // What an input method hands over: a dead key being composed shows in
    // the field without a character yet; the composed character comes as
    // committed text, without a key press.
    const auto imeEvent = [textOut](const QString& preedit, const QString& commit) {
      QInputMethodEvent event(preedit, {});
      event.setCommitString(commit);
      QApplication::sendEvent(textOut, &event);
    };
    const auto composed = [=](const QString& preedit, const QString& commit) {
      return [=] {
        imeEvent(preedit, QString());
        if (!commit.isEmpty()) imeEvent(QString(), commit);
      };
    };
    struct Case {
      const char* name;
      std::function<void()> act;
      Bytes sent;
      QString shown;  // what the field shows afterwards
    };
    const Case cases[] = {
        {"letter", typed("A"), {'A'}, "A"},
        {"Enter", key(Qt::Key_Return), {13}, "\n"},
        {"Backspace", key(Qt::Key_Backspace), {8}, ""},
        {"Ctrl+A", key(Qt::Key_A, Qt::ControlModifier), {1}, ""},
        {"Ctrl+C", key(Qt::Key_C, Qt::ControlModifier), {3}, ""},
        {"Ctrl+V sends 22, not the pasted text", key(Qt::Key_V, Qt::ControlModifier), {22}, "xyz"},
        {"Shift+Insert pastes and types nothing",
         key(Qt::Key_Insert, Qt::ShiftModifier),
         {},
         "xyz"},
        {"Ctrl+X", key(Qt::Key_X, Qt::ControlModifier), {24}, ""},
        {"Ctrl+Y", key(Qt::Key_Y, Qt::ControlModifier), {25}, ""},
        {"Ctrl+Z", key(Qt::Key_Z, Qt::ControlModifier), {26}, ""},
        {"Delete types nothing", key(Qt::Key_Delete), {}, ""},
        {"euro sign", typed(QStringLiteral("\u20AC")), {0x80}, QStringLiteral("\u20AC")},
        {"a umlaut", typed(QStringLiteral("\u00E4")), {0xE4}, QStringLiteral("\u00E4")},
        {"German quote and ellipsis",
         typed(QStringLiteral("\u201E\u2026")),
         {0x84, 0x85},
         QStringLiteral("\u201E\u2026")},
        {"outside the code page", typed(QStringLiteral("\u03A9")), {}, QStringLiteral("\u03A9")},
        {"dead key pending", composed(QStringLiteral("^"), QString()), {}, ""},
        {"compose sequence",
         composed(QStringLiteral("^"), QStringLiteral("\u00EA")),
         {0xEA},
         QStringLiteral("\u00EA")},
        {"committed euro",
         composed(QString(), QStringLiteral("\u20AC")),
         {0x80},
         QStringLiteral("\u20AC")},
    };
    for (const Case& c : cases) {
      textOut->clear();
      c.act();
      QVERIFY2(textOut->toPlainText() == c.shown, c.name);
      // A tilde marks the end of what the case sent.
      type(textOut, QStringLiteral("~"));
      Bytes expected = c.sent;
      expected.push_back('~');
      QVERIFY2(peer->readUntil('~', 5s) == expected, c.name);
    }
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

  void receivedHighBytesShowInTheWindowsCodePage() {
    QPlainTextEdit* textIn = field("MemoTextIn");
    Bytes high;
    for (int b = 0x80; b <= 0x9F; ++b) high.push_back(static_cast<std::uint8_t>(b));
    peer->send(high);
    QVERIFY(tickUntil([&] { return textIn->toPlainText().size() == 33; }));
    // 26 characters fill a line; the five codes the code page leaves
    // undefined keep the C1 characters of their numbers.
    QCOMPARE(textIn->toPlainText(),
             QStringLiteral("\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021"
                            "\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
                            "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                            "\u02DC\u2122\n\u0161\u203A\u0153\u009D\u017E\u0178"));
  }

  void widestReceivedLinesFitTheirFields() {
    QPlainTextEdit* binIn = field("MemoBinIn");
    QPlainTextEdit* textIn = field("MemoTextIn");
    // Twelve full byte lines of "255 " eleven times, enough for the field's
    // vertical scroll bar to take its share of the width too.
    peer->send(Bytes(12 * 11, 255));
    QVERIFY(tickUntil([&] { return binIn->document()->blockCount() == 13; }));
    QCOMPARE(binIn->document()->firstBlock().text(), QString("255 ").repeated(11));
    QVERIFY(binIn->verticalScrollBar()->isVisible());
    QCOMPARE(binIn->horizontalScrollBar()->maximum(), 0);

    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    Bytes letters;
    for (int line = 0; line < 12; ++line) {
      for (QChar ch : alphabet) letters.push_back(static_cast<std::uint8_t>(ch.unicode()));
    }
    QTest::mouseClick(child<QPushButton>("Clear"), Qt::LeftButton);
    peer->send(letters);
    QVERIFY(tickUntil([&] { return textIn->document()->blockCount() == 13; }));
    QCOMPARE(textIn->document()->firstBlock().text(), alphabet);
    QVERIFY(textIn->verticalScrollBar()->isVisible());
    QCOMPARE(textIn->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(binIn->horizontalScrollBar()->maximum(), 0);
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
    QCOMPARE(peer->readUntil(42, 5s), (Bytes{'x', 42}));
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
    peer->setSpeed(B50);
    sel->lineEdit()->selectAll();
    QTest::keyClicks(sel->lineEdit(), "4800");
    QCOMPARE(sel->currentText(), QStringLiteral("4800"));
    QCOMPARE(peer->opensSinceLastAsked(), 4);
    QCOMPARE(peer->speed(), speed_t(B4800));

    // The reopened port carries bytes both ways.
    type(field("MemoTextOut"), "Q");
    QCOMPARE(peer->readUntil('Q', 5s), Bytes{'Q'});
    peer->send({'R'});
    QVERIFY(tickUntil([&] { return field("MemoTextIn")->toPlainText() == "R"; }));
  }

  void baudChangeWithoutPortOpensNothing() {
    portNumber = 0;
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
    QCOMPARE(peer->readUntil(0, 5s), (Bytes{'t', 0}));
  }
};

QTEST_MAIN(TerminalPanelTest)
#include "terminal_panel_test.moc"
