// The programming commands from their buttons, on an in-process virtual
// board: what reached the target, what the result fields show, and that the
// window refuses input while a command runs.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "ftdi/ftdi_driver.h"
#include "tests/shell/window_harness.h"
#include "tests/support/modal_dispatcher.h"
#include "virtualboard/virtual_board.h"

using namespace shell;
using namespace shell::testing;

namespace {

// The board lives in its own folder and is plugged into the window's FTDI
// socket for the length of one test: the link reaches it in place of a chip.
struct BoardOnLink {
  BoardOnLink(test_support::TorvikWindow& window, const QString& folder,
              vboard::BoardFaults faults = {})
      : window_(window), board(folder.toStdString(), faults) {
    window_.plugBoard(&board.driver());
  }
  ~BoardOnLink() { window_.plugBoard(nullptr); }
  test_support::TorvikWindow& window_;
  int programmingEnables() const {
    return static_cast<int>(std::count_if(
        board.instructions().begin(), board.instructions().end(),
        [](const vboard::Instruction& i) { return i.bytes[0] == 0xAC && i.bytes[1] == 0x53; }));
  }
  vboard::VirtualBoard board;
};

QString Field(Form1& w, const char* name) {
  return w.findChild<QLineEdit*>(name)->text();
}
QPushButton* Button(Form1& w, const char* name) {
  return w.findChild<QPushButton*>(name);
}

}  // namespace

class WindowCommandTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Each box is noted and closed with OK; a test that expects boxes
    // forgets them once it has looked.
    modals_.reset();
    edit6AtBoxes_.clear();
    modals_.onMessageBox([this](QMessageBox&) {
      edit6AtBoxes_ << (window_ ? Field(*window_, "Edit6") : QString());
    });
    cwd_ = std::make_unique<TempCwd>();
    window_ = ShowNewWindow();
    ClickTab(*window_, 1);
  }
  void cleanup() {
    window_.reset();
    cwd_.reset();
    QVERIFY2(modals_.unexpected().isEmpty(), qPrintable(modals_.unexpected().join(" | ")));
    QVERIFY2(modals_.boxTexts().isEmpty(), qPrintable(modals_.boxTexts().join(" | ")));
  }

  void fuseButtonShowsOkInItsOwnField_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::newRow("Externer Quarz") << "ProgramHex"
                                    << "Edit4" << 0xDF << 0xBF;
    QTest::newRow("Interner Oszillator 8 MHz") << "ButtonKal"
                                               << "Edit5" << 0xDF << 0xA4;
    QTest::newRow("Bootloader 0x3C00") << "ProgBoot"
                                       << "Edit7" << 0xDA << 0xBF;
  }
  void fuseButtonShowsOkInItsOwnField() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, high);
    QFETCH(int, low);
    BoardOnLink link(*window_, cwd_->file("board"));
    // Earlier results in the other fields must be cleared by the command.
    for (const char* name : {"Edit4", "Edit5", "Edit7"})
      window_->findChild<QLineEdit*>(name)->setText(QStringLiteral("Fehler"));

    QTest::mouseClick(window_->findChild<QPushButton*>(button), Qt::LeftButton);

    QCOMPARE(link.board.fuseHigh(), high);
    QCOMPARE(link.board.fuseLow(), low);
    QVERIFY(link.board.targetRunning());  // the chip is back in its normal mode
    for (const char* name : {"Edit4", "Edit5", "Edit7"})
      QCOMPARE(Field(*window_, name),
               QString::fromLatin1(name) == field ? QStringLiteral(" ok ") : QStringLiteral(" "));
  }

  void fuseButtonShowsFehlerWithASilentTarget() {
    vboard::BoardFaults faults;
    faults.silentTarget = true;
    BoardOnLink link(*window_, cwd_->file("board"), faults);
    const std::uint8_t factoryHigh = link.board.fuseHigh();
    QTest::mouseClick(Button(*window_, "ButtonKal"), Qt::LeftButton);
    QCOMPARE(Field(*window_, "Edit5"), QStringLiteral("Fehler"));
    QCOMPARE(Field(*window_, "Edit4"), QStringLiteral(" "));
    QCOMPARE(Field(*window_, "Edit7"), QStringLiteral(" "));
    QCOMPARE(link.board.fuseHigh(), factoryHigh);
  }

  void linkErrorsAreShownAndTheCommandStillEnds() {
    vboard::BoardFaults faults;
    faults.noBoard = true;
    BoardOnLink link(*window_, cwd_->file("board"), faults);
    QTest::mouseClick(Button(*window_, "ProgBoot"), Qt::LeftButton);
    QCOMPARE(Field(*window_, "Edit7"), QStringLiteral("Fehler"));
    QVERIFY(!modals_.boxTexts().isEmpty());  // each failed chip call had its box
    modals_.forget();
    QVERIFY(Button(*window_, "ProgBoot")->isEnabled());
    QVERIFY(TabsOf(*window_)->isEnabled());
  }

  void inputIsRefusedWhileACommandRuns() {
    BoardOnLink link(*window_, cwd_->file("board"));
    QTabBar* tabs = TabsOf(*window_);
    QMenuBar* bar = window_->menuBar();
    bool tabsEnabled = true, dateiEnabled = true, comEnabled = true, hilfeEnabled = true;
    bool aboutEnabled = true, buttonsEnabled = true;
    bool closed = true;
    bool seen = false;
    // Runs at the command's first dispatch of waiting events.
    QTimer::singleShot(0, window_.get(), [&] {
      seen = true;
      tabsEnabled = tabs->isEnabled();
      dateiEnabled = bar->actions().at(0)->isEnabled();
      comEnabled = bar->actions().at(1)->isEnabled();
      hilfeEnabled = bar->actions().at(2)->isEnabled();
      aboutEnabled = window_->findChild<QAction*>("ber1")->isEnabled();
      buttonsEnabled = false;
      for (const char* name : {"ProgramHex", "ButtonKal", "ProgBoot", "Upload"})
        buttonsEnabled = buttonsEnabled || Button(*window_, name)->isEnabled();
      ClickTab(*window_, 3);
      QTest::mouseClick(Button(*window_, "ButtonKal"), Qt::LeftButton);
      window_->ProgBootClick();  // even a direct call starts no second sequence
      window_->findChild<QAction*>("COM41")->trigger();
      window_->findChild<QAction*>("ber1")->trigger();  // no box while the command runs
      window_->findChild<QAction*>("beenden1")->trigger();
      closed = window_->close();
    });

    QTest::mouseClick(Button(*window_, "ProgramHex"), Qt::LeftButton);

    QVERIFY(seen);
    QVERIFY(!tabsEnabled);
    QVERIFY(!dateiEnabled);
    QVERIFY(!comEnabled);
    QVERIFY(!hilfeEnabled);
    QVERIFY(!aboutEnabled);
    QVERIFY(!buttonsEnabled);
    QVERIFY(!closed);
    QCOMPARE(link.programmingEnables(), 1);
    QCOMPARE(link.board.fuseLow(), 0xBF);  // the running command's preset, only
    QCOMPARE(Field(*window_, "Edit4"), QStringLiteral(" ok "));
    QCOMPARE(Field(*window_, "Edit5"), QStringLiteral(" "));
    QCOMPARE(Field(*window_, "Edit7"), QStringLiteral(" "));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(window_->findChild<QAction*>("COM41")->isEnabled());
    QVERIFY(bar->actions().at(2)->isEnabled());
    QVERIFY(window_->findChild<QAction*>("ber1")->isEnabled());
    // The close asked for during the command came once the command had ended.
    QVERIFY(!window_->isVisible());
    QCOMPARE(cwd_->read("TORVIK.ini"), QByteArray("COM0\r\n"));
  }

  // Disabled while it ran, the button would have passed the focus on to
  // the result field beside it; it takes the focus back when it ends.
  void theCommandsButtonHasTheFocusAfterwards_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::newRow("Fuses") << 1 << "ButtonKal"
                           << "Edit5";
    QTest::newRow("Flash, dialog cancelled") << 2 << "Upload"
                                             << "Edit6";
  }
  void theCommandsButtonHasTheFocusAfterwards() {
    QFETCH(int, tab);
    QFETCH(QString, button);
    QFETCH(QString, field);
    BoardOnLink link(*window_, cwd_->file("board"));
    ClickTab(*window_, tab);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    modals_.onFileDialog([](QFileDialog& dialog) { dialog.reject(); });
    QPushButton* pressed = Button(*window_, qPrintable(button));
    pressed->setFocus(Qt::TabFocusReason);
    QWidget* focusedMeanwhile = nullptr;
    // Runs at the command's first dispatch of waiting events.
    QTimer::singleShot(0, window_.get(), [&] { focusedMeanwhile = window_->focusWidget(); });
    QTest::keyClick(pressed, Qt::Key_Space);  // as the user presses it
    QVERIFY(focusedMeanwhile != nullptr);
    QCOMPARE(focusedMeanwhile->objectName(), field);  // where Qt put it meanwhile
    // The window's focus, also while a closed dialog has left it inactive.
    QCOMPARE(window_->focusWidget(), pressed);
    modals_.forget();
  }

  void uploadProgramsTheChosenFileAndListsIt() {
    BoardOnLink link(*window_, cwd_->file("board"));
    ClickTab(*window_, 2);
    cwd_->put("blink.hex",
              ":100000000C942A000C9434000C9434000C943400AA\r\n"
              ":020010000FEFF0\r\n"
              ":00000001FF\r\n");
    QString initialName;
    modals_.onFileDialog([&](QFileDialog& dialog) {
      initialName = dialog.findChild<QLineEdit*>()->text();
      dialog.selectFile(cwd_->file("blink.hex"));
      static_cast<QDialog&>(dialog).accept();  // as its Open button does
    });
    QTest::mouseClick(Button(*window_, "Upload"), Qt::LeftButton);

    QCOMPARE(initialName, QStringLiteral("*.hex"));
    const auto& flash = link.board.flash();
    const std::uint8_t expected[] = {0x0C, 0x94, 0x2A, 0x00, 0x0C, 0x94, 0x34, 0x00, 0x0C,
                                     0x94, 0x34, 0x00, 0x0C, 0x94, 0x34, 0x00, 0x0F, 0xEF};
    QVERIFY(std::equal(std::begin(expected), std::end(expected), flash.begin()));
    QCOMPARE(flash[18], 0xFF);
    QCOMPARE(Field(*window_, "Edit6"), QStringLiteral("  ok  "));
    QCOMPARE(window_->findChild<QProgressBar*>("ProgressBar2")->value(), 0);
    const QStringList listing =
        window_->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
    QCOMPARE(listing.size(), 3);
    QCOMPARE(listing.at(0),
             QStringLiteral("0000  0C 94 2A 00 0C 94 34 00 0C 94 34 00 0C 94 34 00"));
    QCOMPARE(listing.at(1), QStringLiteral("0010  0F EF"));
    QCOMPARE(listing.at(2), QStringLiteral("0000 "));
    QVERIFY(Button(*window_, "Upload")->isEnabled());
  }

  void refusedFileAfterAGoodUploadShowsFehler() {
    BoardOnLink link(*window_, cwd_->file("board"));
    ClickTab(*window_, 2);
    cwd_->put("good.hex", ":020010000FEFF0\r\n:00000001FF\r\n");
    cwd_->put("bad.hex", ":020010000FEFF1\r\n:00000001FF\r\n");  // checksum off by one
    QString chosen;
    modals_.onFileDialog([&](QFileDialog& dialog) {
      dialog.selectFile(cwd_->file(chosen));
      static_cast<QDialog&>(dialog).accept();
    });
    chosen = QStringLiteral("good.hex");
    QTest::mouseClick(Button(*window_, "Upload"), Qt::LeftButton);
    QCOMPARE(Field(*window_, "Edit6"), QStringLiteral("  ok  "));

    link.board.clearRecords();
    chosen = QStringLiteral("bad.hex");
    QTest::mouseClick(Button(*window_, "Upload"), Qt::LeftButton);
    QCOMPARE(Field(*window_, "Edit6"), QStringLiteral(" Fehler"));
    QVERIFY(link.board.calls().empty());
    // The loader's message naming the line, with " Fehler" beside it already.
    QCOMPARE(modals_.boxTexts(), QStringList{QString::fromUtf8("Zeile 1: Prüfsumme falsch")});
    QCOMPARE(edit6AtBoxes_, QStringList{QStringLiteral(" Fehler")});
    modals_.forget();
  }

  // The board gone after a good upload: the box "FT_Open - Device not
  // found..." opens with " Fehler" in Edit6 already, not the last "  ok  ".
  void failedUploadShowsFehlerBeforeItsBox() {
    ClickTab(*window_, 2);
    cwd_->put("good.hex", ":020010000FEFF0\r\n:00000001FF\r\n");
    modals_.onFileDialog([&](QFileDialog& dialog) {
      dialog.selectFile(cwd_->file("good.hex"));
      static_cast<QDialog&>(dialog).accept();
    });
    {
      BoardOnLink link(*window_, cwd_->file("board"));
      QTest::mouseClick(Button(*window_, "Upload"), Qt::LeftButton);
      QCOMPARE(Field(*window_, "Edit6"), QStringLiteral("  ok  "));
    }
    QTest::mouseClick(Button(*window_, "Upload"), Qt::LeftButton);
    QCOMPARE(modals_.boxTexts(), QStringList{QStringLiteral("FT_Open - Device not found...")});
    QCOMPARE(edit6AtBoxes_, QStringList{QStringLiteral(" Fehler")});
    QCOMPARE(Field(*window_, "Edit6"), QStringLiteral(" Fehler"));
    modals_.forget();
  }

  void cancelledDialogSendsNothing() {
    BoardOnLink link(*window_, cwd_->file("board"));
    ClickTab(*window_, 2);
    window_->findChild<QPlainTextEdit*>("Memo1")->setPlainText(QStringLiteral("0000 "));
    modals_.onFileDialog([](QFileDialog& dialog) { dialog.reject(); });
    QTest::mouseClick(Button(*window_, "Upload"), Qt::LeftButton);
    QCOMPARE(modals_.types(), QStringList{QStringLiteral("QFileDialog")});
    QVERIFY(link.board.calls().empty());
    QCOMPARE(Field(*window_, "Edit6"), QStringLiteral(" "));
    QCOMPARE(window_->findChild<QPlainTextEdit*>("Memo1")->toPlainText(), QStringLiteral("0000 "));
    QVERIFY(Button(*window_, "Upload")->isEnabled());
  }

 private:
  test_support::ModalDispatcher modals_;
  QStringList edit6AtBoxes_;  // what Edit6 showed as each box was answered
  std::unique_ptr<TempCwd> cwd_;
  std::unique_ptr<test_support::TorvikWindow> window_;
};

QTEST_MAIN(WindowCommandTest)
#include "window_command_test.moc"
