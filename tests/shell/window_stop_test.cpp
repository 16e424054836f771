// The session ends (SIGTERM on logout) while the window uploads: the upload
// stops at its next chip call, no box waits for a click, the target is let
// go and runs, and then the window closes as from its close button, the
// program's event loop ending with 128 + SIGTERM. One stop per process, so
// this file holds one case.
#include <signal.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/shell/window_harness.h"
#include "tests/support/modal_dispatcher.h"
#include "virtualboard/virtual_board.h"

using namespace shell::testing;

class WindowStopTest : public QObject {
  Q_OBJECT
 private slots:
  void aStopSignalMidUploadLetsTheTargetGoThenClosesTheWindow() {
    TempCwd cwd;
    // Eight pages of 0x55 from 0x0000, one record of 16 bytes per line.
    QByteArray hex;
    for (int address = 0; address < 8 * 128; address += 16) {
      int sum = 16 + (address >> 8) + (address & 0xFF);
      QByteArray line = QByteArray(":10") + QByteArray::number(address, 16).rightJustified(4, '0') +
                        "00" + QByteArray(16, 0).fill('5', 32);
      sum += 16 * 0x55;
      line += QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).rightJustified(2, '0');
      hex += line.toUpper() + "\r\n";
    }
    cwd.put("pages.hex", hex + ":00000001FF\r\n");

    modals_.onFileDialog([&](QFileDialog& dialog) {
      dialog.selectFile(cwd.file("pages.hex"));
      static_cast<QDialog&>(dialog).accept();
    });
    auto window = ShowNewWindow();
    vboard::VirtualBoard board(cwd.file("board").toStdString());
    window->plugBoard(&board.driver());
    ClickTab(*window, 2);

    // At the third page's progress, as a logout would at any moment.
    auto* bar = window->findChild<QProgressBar*>("ProgressBar2");
    bool raised = false;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
      if (value == 3 && !raised) {
        raised = true;
        ::raise(SIGTERM);
      }
    });
    QTimer::singleShot(0, window.get(), [&] {
      QTest::mouseClick(window->findChild<QPushButton*>("Upload"), Qt::LeftButton);
    });
    const int status = QCoreApplication::exec();

    QVERIFY(raised);
    QCOMPARE(status, 128 + SIGTERM);
    QCOMPARE(modals_.types(), QStringList{QStringLiteral("QFileDialog")});  // and no box
    QVERIFY(!window->isVisible());
    QVERIFY2(board.targetRunning(), "the target is still held");
    QCOMPARE(board.flash()[7 * 128], 0xFF);                    // stopped before the last page
    QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM0\r\n"));  // closed as by its button
    window->plugBoard(nullptr);
  }

 private:
  test_support::ModalDispatcher modals_;
};

QTEST_MAIN(WindowStopTest)
#include "window_stop_test.moc"
