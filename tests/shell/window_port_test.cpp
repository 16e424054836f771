// The window's serial port and settings file: what reaches the
// pseudo-terminal behind each COM port, and what lands in TORVIK.ini.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/shell/port_probe.h"
#include "tests/shell/window_harness.h"
#include "tests/support/com_mapping.h"
#include "tests/support/generous_wait.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/odd_files.h"
#include "tests/support/pty_peer.h"

using namespace shell;
using namespace shell::testing;
using test_support::PtyPeer;

namespace {

// Each peer holds its slave open, as a device does, so the line keeps the
// settings the window gave it after the window lets go.
constexpr PtyPeer::Options kHeld{.holdSlave = true};

QAction* ComItem(Form1& w, int n) {
  return w.findChild<QAction*>(QStringLiteral("COM%1").arg(n) + QLatin1Char('1'));
}

QList<int> TickedItems(Form1& w) {
  QList<int> ticked;
  for (int n = 1; n <= 9; ++n)
    if (ComItem(w, n)->isChecked()) ticked << n;
  return ticked;
}

bool Timer1On(Form1& w) {
  return w.findChild<QTimer*>("Timer1")->isActive();
}

}  // namespace

class WindowPortTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { modals_.reset(); }
  void cleanup() {
    QVERIFY2(modals_.unexpected().isEmpty(), qPrintable(modals_.unexpected().join(" | ")));
  }

  void settingsFileChoosesThePortOfTheTerminalTab_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("port");
    QTest::newRow("missing file") << QByteArray() << false << 0;
    QTest::newRow("COM5") << QByteArray("COM5\r\n") << true << 5;
    QTest::newRow("COM12 gives 1") << QByteArray("COM12\r\n") << true << 1;
    QTest::newRow("XYZ7") << QByteArray("XYZ7\r\n") << true << 7;
    QTest::newRow("com4") << QByteArray("com4\r\n") << true << 4;
    QTest::newRow("COM") << QByteArray("COM\r\n") << true << 0;
    QTest::newRow("leading blank") << QByteArray(" COM5\r\n") << true << 0;
    QTest::newRow("COM0") << QByteArray("COM0\r\n") << true << 0;
    QTest::newRow("empty file") << QByteArray() << true << 0;
  }
  void settingsFileChoosesThePortOfTheTerminalTab() {
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(int, port);
    TempCwd cwd;
    if (present) cwd.put("TORVIK.ini", content);
    // A peer on every port the table can name, to see which one opens.
    PtyPeer com1(1, kHeld), com4(4, kHeld), com5(5, kHeld), com7(7, kHeld);
    const auto all = {&com1, &com4, &com5, &com7};

    auto window = ShowNewWindow();
    if (port != 0)
      QCOMPARE(OpenPortAmong(all), 0);  // nothing opens at start, whatever the file says
    QVERIFY(TickedItems(*window).isEmpty());

    ClickTab(*window, 3);
    const QList<int> expected = port ? QList<int>{port} : QList<int>{};
    QCOMPARE(TickedItems(*window), expected);
    QCOMPARE(OpenPortAmong(all), port);
    for (PtyPeer* peer : all)
      if (peer->comNumber() == port) QCOMPARE(peer->speed(), speed_t(B9600));
    window->close();
    QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM") + QByteArray::number(port) + "\r\n");
  }

  // Entered with no port open, the tab says why nothing will arrive, in one
  // line on stderr; with the port open it says nothing.
  void terminalTabWithNoPortOpenSaysSoOnStderr_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("boxes");
    QTest::newRow("COM0") << QByteArray("COM0\r\n")
                          << QString::fromUtf8(
                                 "Terminal: kein COM-Port gewählt, daher kein Empfang; einen im "
                                 "Menü COM wählen")
                          << 0;
    QTest::newRow("COM6, no device") << QByteArray("COM6\r\n")
                                     << QString::fromUtf8(
                                            "Terminal: COM6 ist nicht offen, daher kein Empfang; "
                                            "einen Port im Menü COM wählen")
                                     << 1;
    QTest::newRow("COM4, open") << QByteArray("COM4\r\n") << QString() << 0;
  }
  void terminalTabWithNoPortOpenSaysSoOnStderr() {
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    QFETCH(int, boxes);
    TempCwd cwd;
    cwd.put("TORVIK.ini", content);
    PtyPeer com4(4, kHeld);
    test_support::ComMapping nowhere(6, cwd.path().toStdString() + "/no-such-device");
    auto window = ShowNewWindow();
    QStringList said;
    {
      StderrCapture stderrLines;
      ClickTab(*window, 3);
      // Qt's own warnings may come too; the tool's lines start with the tab's name.
      said = stderrLines.lines().filter(QRegularExpression(QStringLiteral("^Terminal: ")));
    }
    QCOMPARE(said, line.isEmpty() ? QStringList() : QStringList{line});
    QCOMPARE(modals_.boxTexts().size(), boxes);  // a port that would not open also says why
    modals_.forget();
    window->close();
  }

  void readsAndWritesTheFileOfTheCurrentDirectory() {
    TempCwd first;
    first.put("TORVIK.ini", "COM3\r\n");
    TempCwd second;  // the run starts here
    second.put("TORVIK.ini", "COM7\r\n");
    PtyPeer com3(3, kHeld), com7(7, kHeld);
    auto window = ShowNewWindow();
    ClickTab(*window, 3);
    QCOMPARE(OpenPortAmong({&com3, &com7}), 7);
    window->findChild<QAction*>("COM21")->trigger();  // no device: port 0
    QCOMPARE(modals_.boxTexts().size(), 1);           // the box that says why
    window->close();
    QCOMPARE(second.read("TORVIK.ini"), QByteArray("COM0\r\n"));
    QCOMPARE(first.read("TORVIK.ini"), QByteArray("COM3\r\n"));
  }

  void beendenWritesTheFileTwiceTheFrameOnce() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM6\r\n");
    {
      SettingsWriteCounter counter(cwd.path());
      auto window = ShowNewWindow();
      window->findChild<QAction*>("beenden1")->trigger();
      QVERIFY(!window->isVisible());
      QCOMPARE(counter.writes(), 2);
      QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM6\r\n"));
    }
    {
      SettingsWriteCounter counter(cwd.path());
      auto window = ShowNewWindow();
      QVERIFY(window->close());
      QCOMPARE(counter.writes(), 1);
      QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM6\r\n"));
    }
  }

  void tabChangesOpenAndClosePortAndTimer() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM8\r\n");
    PtyPeer com8(8, kHeld);
    auto window = ShowNewWindow();

    ClickTab(*window, 3);
    QCOMPARE(OpenPortAmong({&com8}), 8);
    QVERIFY(Timer1On(*window));
    QCOMPARE(VisiblePanels(*window), QStringList{"PanelTerminal"});

    ClickTab(*window, 0);  // port stays open, poll stops
    QCOMPARE(OpenPortAmong({&com8}), 8);
    QVERIFY(!Timer1On(*window));

    ClickTab(*window, 3);
    ClickTab(*window, 1);  // port closes, tick stays, poll stops
    QCOMPARE(OpenPortAmong({&com8}), 0);
    QCOMPARE(TickedItems(*window), QList<int>{8});
    QVERIFY(!Timer1On(*window));

    ClickTab(*window, 3);
    ClickTab(*window, 2);  // port closes, tick stays, the poll goes on
    QCOMPARE(OpenPortAmong({&com8}), 0);
    QCOMPARE(TickedItems(*window), QList<int>{8});
    QVERIFY(Timer1On(*window));
    window->close();
  }

  void enteringTerminalReopensAt9600AndEmptiesTheFields() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM2\r\n");
    PtyPeer com2(2, kHeld);
    auto window = ShowNewWindow();
    ClickTab(*window, 3);
    auto* baud = window->findChild<QComboBox*>("BaudSel");
    baud->setCurrentText(QStringLiteral("19200"));
    QCOMPARE(com2.speed(), speed_t(B19200));
    const QStringList fields = {"MemoBinIn", "MemoBinOut", "MemoTextIn", "MemoTextOut"};
    for (const QString& name : fields)
      window->findChild<QPlainTextEdit*>(name)->setPlainText(QStringLiteral("72 105"));

    ClickTab(*window, 0);
    ClickTab(*window, 3);
    QCOMPARE(com2.speed(), speed_t(B9600));
    QCOMPARE(baud->currentText(), QStringLiteral("19200"));
    for (const QString& name : fields)
      QVERIFY2(window->findChild<QPlainTextEdit*>(name)->toPlainText().isEmpty(), qPrintable(name));
    window->close();
  }

  // The demo firmware's greeting as the README shows it in "Text empfangen":
  // the field breaks its lines after 26 characters, and the CR that ends the
  // greeting stays as its picture at the end of a line.
  void theDemoGreetingShowsAsTheReadmeSays() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM2\r\n");
    PtyPeer com2(2, kHeld);
    auto window = ShowNewWindow();
    ClickTab(*window, 3);
    for (int greeting = 0; greeting < 2; ++greeting)
      QVERIFY(com2.send("Hallo von TORVIK! Echo bereit.\r\n"));
    auto* field = window->findChild<QPlainTextEdit*>("MemoTextIn");
    QTRY_COMPARE_WITH_TIMEOUT(field->toPlainText(),
                              QString::fromUtf8("Hallo von TORVIK! Echo ber\n"
                                                "eit.\u240D\n"
                                                "Hallo von TORVIK! Echo ber\n"
                                                "eit.\u240D\n"),
                              test_support::kGenerousWaitMs);
    window->close();
  }

  void comItemThatCannotOpenLeavesNoTickAndWritesCom0() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM5\r\n");
    PtyPeer com5(5, kHeld);
    test_support::ComMapping nowhere(2, cwd.path().toStdString() + "/no-such-device");
    auto window = ShowNewWindow();
    ComItem(*window, 5)->trigger();
    QCOMPARE(TickedItems(*window), QList<int>{5});
    QVERIFY(modals_.shown().isEmpty());
    ComItem(*window, 2)->trigger();
    QVERIFY(TickedItems(*window).isEmpty());
    QCOMPARE(modals_.boxTexts().size(), 1);  // the box that says why COM2 would not open
    QCOMPARE(OpenPortAmong({&com5}), 0);
    ClickTab(*window, 3);  // port 0 now: nothing opens
    QCOMPARE(OpenPortAmong({&com5}), 0);
    QVERIFY(TickedItems(*window).isEmpty());
    window->close();
    QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM0\r\n"));
  }

  void com3ThenCom4TicksOnlyCom4() {
    TempCwd cwd;
    PtyPeer com3(3, kHeld), com4(4, kHeld);
    auto window = ShowNewWindow();
    ComItem(*window, 3)->trigger();
    QCOMPARE(TickedItems(*window), QList<int>{3});
    QCOMPARE(OpenPortAmong({&com3}), 3);
    ComItem(*window, 4)->trigger();
    QCOMPARE(TickedItems(*window), QList<int>{4});
    QCOMPARE(OpenPortAmong({&com3, &com4}), 4);
    QCOMPARE(com4.speed(), speed_t(B9600));
    // A COM item opens its port on the fuse tab as well, until the next tab change.
    ClickTab(*window, 1);
    ComItem(*window, 3)->trigger();
    QCOMPARE(OpenPortAmong({&com3, &com4}), 3);
    window->close();
    QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM3\r\n"));
  }

  void ioErrorReadingTheFileAtStartIsShownAndEndsTheStart() {
    TempCwd cwd;
    QDir(cwd.path()).mkdir("TORVIK.ini");  // opens, but cannot be read
    auto window = ShowNewWindow();
    QCOMPARE(modals_.messageBoxes().size(), 1);
    const test_support::ShownModal box = modals_.messageBoxes().first();
    QVERIFY2(box.text.contains("E/A-Fehler"), qPrintable(box.title + ": " + box.text));
    // The window is as laid out: the "Start" panel alone, still with its bevel.
    QCOMPARE(VisiblePanels(*window), QStringList{"PanelStart"});
    QVERIFY(window->findChild<QFrame*>("PanelStart")->frameShape() != QFrame::NoFrame);
    // The file cannot be created at close either: no message, the window closes.
    QVERIFY(window->close());
    QCOMPARE(modals_.shown().size(), 1);
  }

  void ioErrorWritingTheFileAtCloseKeepsTheWindowOpen() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM6\r\n");
    auto window = ShowNewWindow();
    QVERIFY(modals_.shown().isEmpty());
    {
      test_support::FileSizeLimit fullDisk(0);
      QVERIFY(!window->close());
      QVERIFY(window->isVisible());
      QCOMPARE(modals_.boxTexts().size(), 1);
      QVERIFY2(modals_.boxTexts().first().contains("E/A-Fehler"),
               qPrintable(modals_.boxTexts().first()));

      window->findChild<QAction*>("beenden1")->trigger();  // the same, by the menu
      QVERIFY(window->isVisible());
      QCOMPARE(modals_.boxTexts().size(), 2);
    }
    // The failed writes left the old line, and no temp file, behind.
    QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM6\r\n"));
    QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"TORVIK.ini"});

    window->findChild<QAction*>("COM21")->trigger();  // no device: port 0
    QVERIFY(window->close());
    QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM0\r\n"));
  }

  // A name that is not a file: the start says what it is; the close puts a
  // file in its place and leaves whatever it pointed to alone.
  void oddSettingsFileIsNamedAtStartAndReplacedAtClose() {
    for (test_support::OddFile kind :
         {test_support::OddFile::kFifo, test_support::OddFile::kSymlinkToFile,
          test_support::OddFile::kDevice}) {
      TempCwd cwd;
      const std::filesystem::path file = QFile::encodeName(cwd.file("TORVIK.ini")).toStdString();
      test_support::MakeOddFile(file, kind);
      modals_.forget();
      auto window = ShowNewWindow();
      const QStringList shown = modals_.boxTexts();
      if (kind == test_support::OddFile::kSymlinkToFile) {
        QVERIFY(shown.isEmpty());  // read through: it holds no digit, port 0
      } else {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains("TORVIK.ini ist ein"), qPrintable(shown.first()));
      }
      QVERIFY(window->close());
      QCOMPARE(modals_.boxTexts(), shown);  // the close says nothing
      QCOMPARE(cwd.read("TORVIK.ini"), QByteArray("COM0\r\n"));
      if (kind == test_support::OddFile::kSymlinkToFile)
        QCOMPARE(test_support::FileBytes(test_support::LinkTarget(file)),
                 std::string(test_support::kLinkTargetBytes));
    }
  }

  void tempFilesOfAnInterruptedWriteAreRemovedAtStart() {
    TempCwd cwd;
    cwd.put(".TORVIK.ini.a1B2c3", "COM");
    cwd.put(".TORVIK.ini.keep", "not one of ours");
    auto window = ShowNewWindow();
    QCOMPARE(QDir(cwd.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{".TORVIK.ini.keep"});
    window->close();
  }

 private:
  test_support::ModalDispatcher modals_;
};

QTEST_MAIN(WindowPortTest)
#include "window_port_test.moc"
