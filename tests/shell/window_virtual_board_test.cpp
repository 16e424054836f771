// The board tool as a user starts it on the virtual board: the board's device
// process running, TORVIK_FTDI=virtual, and a fuse button pressed.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "tests/shell/window_harness.h"
#include "tests/support/device_process.h"
#include "tests/support/modal_dispatcher.h"

using namespace shell;
using namespace shell::testing;

class WindowVirtualBoardTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(scratch_.isValid());
    QVERIFY(QDir(scratch_.path()).mkdir("run"));
    QVERIFY(QFile::setPermissions(scratch_.filePath("run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The device's socket lives in the runtime folder: a private one keeps
    // this run apart from any other board on the machine.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch_.filePath("run")));
    qputenv("TORVIK_VIRTUAL_BOARD", QFile::encodeName(scratch_.filePath("board")));
    qputenv("TORVIK_FTDI", "virtual");
    // Its first line, the serial port, says it is listening.
    device_.emplace(VIRTUAL_BOARD_PROGRAM);
    QVERIFY(device_->started());
  }

  void cleanupTestCase() { device_.reset(); }

  void fuseButtonWorksOnTheVirtualBoard() {
    TempCwd cwd;
    auto window = ShowNewWindow();
    ClickTab(*window, 1);
    QTest::mouseClick(window->findChild<QPushButton*>("ButtonKal"), Qt::LeftButton);
    QVERIFY2(modals_.shown().isEmpty(), qPrintable(modals_.descriptions().join(" | ")));
    QCOMPARE(window->findChild<QLineEdit*>("Edit5")->text(), QStringLiteral(" ok "));
    QCOMPARE(window->findChild<QLineEdit*>("Edit4")->text(), QStringLiteral(" "));
    QCOMPARE(window->findChild<QLineEdit*>("Edit7")->text(), QStringLiteral(" "));
    window->close();

    QVERIFY(device_->stop() != -1);  // SIGTERM, and it has finished
    QFile fuses(scratch_.filePath("board/fuses.txt"));
    QVERIFY(fuses.open(QIODevice::ReadOnly));
    const QByteArray text = fuses.readAll();
    QVERIFY2(text.contains("low=0xA4") && text.contains("high=0xDF"), text.constData());
  }

 private:
  QTemporaryDir scratch_;
  std::optional<test_support::DeviceProcess> device_;
  test_support::ModalDispatcher modals_;
};

QTEST_MAIN(WindowVirtualBoardTest)
#include "window_virtual_board_test.moc"
