// A COM port that will not open, or that goes away, through the window: one
// plain box that names the port, its device and the reason, and no tick.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <optional>

#include "serialline/port_diagnosis.h"
#include "tests/shell/window_harness.h"
#include "tests/support/com_mapping.h"
#include "tests/support/generous_wait.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/pty_peer.h"

using namespace shell;
using namespace shell::testing;
using test_support::ComMapping;
using test_support::PtyPeer;

namespace {

// The object name is the port number followed by a fixed 1: port 5 is "COM51". It has to be
// appended after arg(), which would take "%11" for marker 11.
QAction* ComItem(Form1& w, int n) {
  return w.findChild<QAction*>(QStringLiteral("COM%1").arg(n) + QLatin1Char('1'));
}

// Gives every ticked number in ascending order, so two ticks at once show up as two entries
// instead of hiding behind the first.
QList<int> TickedItems(Form1& w) {
  QList<int> ticked;
  for (int n = 1; n <= 9; ++n)
    if (ComItem(w, n)->isChecked()) ticked << n;
  return ticked;
}

// Lets Timer1 tick `count` more times. Each tick has run the window's watch
// of its port (and answered a box that watch showed) before it is counted.
bool LetTimer1Tick(Form1& w, int count) {
  // A timer that is missing or stopped gives false at once instead of waiting for ticks that
  // cannot come.
  auto* timer = w.findChild<QTimer*>("Timer1");
  if (timer == nullptr || !timer->isActive()) return false;
  // Qt calls direct connections in the order they were made. The spy connects last, so the
  // window's own handler is done when a tick is counted, and the count starts at zero on each
  // call.
  QSignalSpy ticks(timer, &QTimer::timeout);
  return QTest::qWaitFor([&] { return ticks.count() >= count; }, test_support::kGenerousWaitMs);
}

// An environment variable set for one test and put back afterwards.
class ScopedVariable {
 public:
  // An empty optional removes the variable for the test. Only the pointer to the name is kept, so
  // the name must outlive the object, as a literal does.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied into a string before the change, because setenv and unsetenv may invalidate what
    // getenv returned.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// What stands behind COM5 in one case, and the device path the box names.
struct Setup {
  std::unique_ptr<PtyPeer> peer;
  std::optional<ComMapping> mapping;
  // An extra descriptor on the device, owned here; -1 means none. It must stay open for the whole
  // case, since closing it gives up the flock lock or the exclusive flag. The destructor closes it
  // before the peer is destroyed.
  int holder = -1;
  std::string path;
  ~Setup() {
    if (holder >= 0) ::close(holder);
  }
};

}  // namespace

class WindowPortFailureTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { modals_.reset(); }
  void cleanup() {
    QVERIFY2(modals_.unexpected().isEmpty(), qPrintable(modals_.unexpected().join(" | ")));
  }

  void eachReasonIsToldInOnePlainBox_data() {
    QTest::addColumn<QString>("setup");
    // The words that follow the device path. They are empty for "permission", whose sentence has
    // text on both sides of the path and is put together in the test.
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing path") << "missing"
                                  << " ist nicht vorhanden";
    QTest::newRow("locked by flock") << "flock"
                                     << " ist von einem anderen Programm belegt";
    QTest::newRow("exclusive flag") << "exclusive"
                                    << " ist von einem anderen Programm belegt";
    QTest::newRow("plain file") << "file"
                                << " ist keine serielle Schnittstelle";
    QTest::newRow("no permission") << "permission"
                                   << "";
  }
  void eachReasonIsToldInOnePlainBox() {
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    if (setup == "permission" && ::geteuid() == 0)
      QSKIP("root opens any device whatever its mode; run as an unprivileged user");
    TempCwd cwd;
    Setup behind;
    if (setup == "missing") {
      behind.path = cwd.path().toStdString() + "/no-such-device";
      behind.mapping.emplace(5, behind.path);
    } else if (setup == "file") {
      cwd.put("not-a-port", "x");
      behind.path = cwd.file("not-a-port").toStdString();
      behind.mapping.emplace(5, behind.path);
    } else {
      // A real pseudo-terminal for the three cases where the device exists and is a terminal but
      // still cannot be used.
      behind.peer = std::make_unique<PtyPeer>(5);
      QVERIFY(behind.peer->ok());
      behind.path = behind.peer->slavePath();
      if (setup == "permission") {
        QCOMPARE(::chmod(behind.path.c_str(), 0), 0);
      } else {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and
        // O_NONBLOCK keeps open() from waiting for a carrier.
        behind.holder = ::open(behind.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(behind.holder >= 0);
        // A flock lock is advisory and does not stop an open(), so this case needs the opening
        // code to ask for the lock itself. TIOCEXCL works in the kernel, which refuses further
        // opens by unprivileged processes with EBUSY. Both must end in the same words.
        if (setup == "flock") QCOMPARE(::flock(behind.holder, LOCK_EX | LOCK_NB), 0);
        if (setup == "exclusive") QCOMPARE(::ioctl(behind.holder, TIOCEXCL), 0);
      }
    }
    const QString expected =
        setup == "permission"
            ? QString::fromStdString("COM5: keine Berechtigung für " + behind.path +
                                     " (der Benutzer muss zur Gruppe dialout gehören)")
            : QString::fromStdString("COM5: " + behind.path) + reason;

    auto window = ShowNewWindow();
    // Starting the window opens no port, so the box below comes from the menu item alone.
    QVERIFY(modals_.shown().isEmpty());
    ComItem(*window, 5)->trigger();
    QVERIFY(TickedItems(*window).isEmpty());
    QCOMPARE(modals_.shown().size(), 1);
    const test_support::ShownModal& box = modals_.shown()[0];
    QCOMPARE(box.type, QStringLiteral("QMessageBox"));
    QCOMPARE(box.text, expected);
    QCOMPARE(box.title, QStringLiteral("TORVIK"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, 1);

    // Entering the tab with the port of TORVIK.ini says the same, once.
    window->close();
    // Put in place after close(), because closing writes TORVIK.ini itself and would replace this
    // line with COM0 after the failed open.
    cwd.put("TORVIK.ini", "COM5\r\n");
    window = ShowNewWindow();
    ClickTab(*window, 3);
    QCOMPARE(VisiblePanels(*window), QStringList{"PanelTerminal"});
    // The record spans both windows: one box from the menu item, one from the tab.
    QCOMPARE(modals_.boxTexts(), (QStringList{expected, expected}));
    window->close();
  }

  void aPortMappedToNothingNamesTheTwoWaysToMapOne() {
    TempCwd cwd;
    // With the configuration folder moved to an empty one and SERVA_COM9 removed, no mapping of
    // the user's can give COM9 a device. The box must then name the ports.conf in this folder.
    ScopedVariable config("XDG_CONFIG_HOME", cwd.path().toStdString());
    ScopedVariable com9("SERVA_COM9", std::nullopt);
    if (serva::ComPortPath(9))
      QSKIP("this machine has nine serial devices: COM9 maps to one of them");
    auto window = ShowNewWindow();
    ComItem(*window, 9)->trigger();
    QCOMPARE(modals_.boxTexts().size(), 1);
    QCOMPARE(modals_.boxTexts()[0],
             QString::fromStdString("COM9 ist keinem Gerät zugeordnet. Zuordnen mit der "
                                    "Umgebungsvariablen SERVA_COM9=<Gerät> oder mit der Zeile "
                                    "COM9=<Gerät> in " +
                                    cwd.path().toStdString() + "/serva/ports.conf"));
    window->close();
  }

  void aBaudChangeThatCannotOpenStaysSilent() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM4\r\n");
    PtyPeer com4(4);
    auto window = ShowNewWindow();
    ClickTab(*window, 3);
    QCOMPARE(TickedItems(*window), QList<int>{4});
    auto* baud = window->findChild<QComboBox*>("BaudSel");
    // "9" and "96" are what the field holds while 9600 is being typed, "12345" is no standard
    // rate, and "" is a cleared field. A box for each would interrupt the typing.
    for (const char* rate : {"9", "96", "12345", ""})
      baud->setCurrentText(QString::fromLatin1(rate));
    QVERIFY(LetTimer1Tick(*window, 3));  // the watch has looked at the port since
    QVERIFY(modals_.shown().isEmpty());
    window->close();
  }

  void aPortThatHangsUpIsClosedUntickedAndToldOnce() {
    TempCwd cwd;
    cwd.put("TORVIK.ini", "COM6\r\n");
    // Held by pointer so it can be destroyed in mid-test, before another peer takes over COM6.
    auto first = std::make_unique<PtyPeer>(6);
    QVERIFY(first->ok());
    const std::string path = first->slavePath();
    auto window = ShowNewWindow();
    ClickTab(*window, 3);
    QCOMPARE(TickedItems(*window), QList<int>{6});

    first->hangUp();  // as unplugging the adapter does
    QVERIFY(modals_.waitForShown(1));
    const test_support::ShownModal box = modals_.shown()[0];
    QCOMPARE(box.text, QString::fromStdString("COM6: Verbindung zu " + path + " verloren"));
    QCOMPARE(box.title, QStringLiteral("TORVIK"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(TickedItems(*window).isEmpty());
    // Four more looks at the lost port must not bring a second box.
    QVERIFY(LetTimer1Tick(*window, 4));
    QCOMPARE(modals_.shown().size(), 1);

    // The device back: entering the tab again opens it.
    first.reset();
    PtyPeer second(6);
    // Away and back, since a click on the tab that is already current changes nothing and would
    // not open the port.
    ClickTab(*window, 0);
    ClickTab(*window, 3);
    QCOMPARE(TickedItems(*window), QList<int>{6});
    second.hangUp();
    // Counts all boxes since init(), so 2 means one new box for the second hang-up.
    QVERIFY(modals_.waitForShown(2));
    QVERIFY(TickedItems(*window).isEmpty());

    // And so does choosing the item again.
    PtyPeer third(6);
    ComItem(*window, 6)->trigger();
    QCOMPARE(TickedItems(*window), QList<int>{6});
    // Still 2: opening the third peer brought no box.
    QCOMPARE(modals_.shown().size(), 2);
    window->close();
  }

 private:
  test_support::ModalDispatcher modals_;
};

QTEST_MAIN(WindowPortFailureTest)
#include "window_port_failure_test.moc"
