// The form TELMA with the real library SERVA over pseudo-terminals: its
// controls and texts, start-up with and without its ports, the scroll bars,
// one poll end to end and the close; and the program's end when the library
// or one of its routines is missing.
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "iopanel/device/input_signals.h"
#include "iopanel/device/io_device.h"
#include "iopanel/form/bar_shape.h"
#include "iopanel/form/telma_app.h"
#include "iopanel/form/telma_form.h"
#include "iopanel/serva_library.h"
#include "iopanel/serva_port.h"
#include "iopanel/telma_panel.h"
#include "tests/support/generous_wait.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/pty_peer.h"

using test_support::Bytes;
using test_support::kGenerousWait;
using test_support::kGenerousWaitMs;
using test_support::ModalDispatcher;
using test_support::PtyPeer;
using namespace std::chrono_literals;

using namespace iopanel;

namespace {

// Answers the panel's commands on the master end, as the device would.
class DeviceThread {
 public:
  // The thread starts inside the initialiser list and reads the other members at once. This holds
  // only because thread_ is declared last, so stop_ and outputs_ are already built when Run()
  // begins.
  explicit DeviceThread(int master) : master_(master), thread_([this] { Run(); }) {}
  // Run() looks at stop_ at least every 20 ms while the line is quiet, so the join is short. The
  // descriptor must still be open here, which is why a test declares its PtyPeer before this
  // object.
  ~DeviceThread() {
    stop_ = true;
    thread_.join();
  }
  // The worker handles bytes one after the other and stores this value after each. Once the panel
  // has the reply to a later command, the outputs set by earlier ones can be read here.
  int digital_outputs() const { return outputs_; }

 private:
  // Constant inputs make the panel's texts predictable: at 0.005 V a step, 1023 shows as 5.115 V
  // and 512 as 2.56 V. The digital value 5 is binary 101, so the first and third input boxes are
  // ticked.
  class Fixed final : public InputSignals {
   public:
    std::uint16_t analog(int channel, double) override {
      // Masking the channel with 3 keeps the index inside the four values, whatever number comes
      // in.
      constexpr std::uint16_t kValues[] = {1023, 1, 0, 512};
      return kValues[channel & 3];
    }
    std::uint8_t digital(double) override { return 5; }
  };

  void Run() {
    Fixed inputs;
    IoDevice device(inputs, nullptr);
    while (!stop_) {
      pollfd watch{master_, POLLIN, 0};
      // A timeout, an error or an event without data leads back to the test of stop_, so the read
      // below is not left waiting on a silent line.
      if (poll(&watch, 1, 20) <= 0 || (watch.revents & POLLIN) == 0) continue;
      std::uint8_t byte = 0;
      if (read(master_, &byte, 1) != 1) continue;
      // Not every byte brings a reply; without one nothing is written, but the outputs are still
      // brought up to date below.
      if (auto reply = device.receive(byte, 0.0)) {
        const std::uint8_t out = *reply;
        if (write(master_, &out, 1) != 1) break;
      }
      outputs_ = device.digitalOutputs();
    }
  }

  // Borrowed from the caller and not closed here.
  int master_;
  // Set by the test's thread and read by the worker, hence atomic; outputs_ goes the other way.
  std::atomic<bool> stop_{false};
  std::atomic<int> outputs_{0};
  std::thread thread_;
};

// One panel with the real library, its COM ports mapped for this process only.
struct Panel {
  // The members below are already built when this body runs, so the paths reach only what reads
  // the environment afterwards. The tests call FormLoad() after construction. The last argument 1
  // lets a later Panel replace the paths of an earlier one.
  Panel(const std::string& com1, const std::string& com2) {
    setenv("SERVA_COM1", com1.c_str(), 1);
    setenv("SERVA_COM2", com2.c_str(), 1);
  }
  // Runs while the port, form and library still exist. FormUnload() has to stand a call without
  // FormLoad() before it, as in the layout tests, and one after the window was closed.
  ~Panel() { panel.FormUnload(); }

  // The order of these members matters: the port is built from the library and the panel from port
  // and form, and destruction goes the opposite way.
  ServaLibrary library{kServaLibraryName};
  ServaPort port{library};
  TelmaForm form;
  TelmaPanel panel{port, form};
  // The real library binds every routine; a failure would be this test's fault.
  bool attached =
      (form.attach(panel, [](const BindingFailure& failure) { qFatal("%s", failure.what()); }),
       true);

  template <typename T>
  T* Control(const char* name) {
    // Gives null when no child has both this name and this type, so a caller has to know the
    // control exists or check for it.
    return form.findChild<T*>(QString::fromLatin1(name));
  }
  // Only for numbers with a text box, 1 to 8: the result of the lookup is used without a null
  // check.
  QString Text(int number) {
    return Control<QLineEdit>(("Text" + std::to_string(number)).c_str())->text();
  }
};

}  // namespace

// Qt Test runs the slots in the order declared, with init() before and cleanup() after each one.
// Each slot that needs a form builds its own Panel; the scratch folder and the box notes are
// shared.
class TelmaFormTest : public QObject {
  Q_OBJECT

 private:
  // Nothing creates this entry in the scratch folder, so a COM port mapped to it cannot be opened.
  std::string Absent() const { return (scratch_.path() + "/absent").toStdString(); }
  QTemporaryDir scratch_;
  // Notes every box and closes it with OK.
  ModalDispatcher modals_;

 private slots:
  void init() { modals_.reset(); }
  void cleanup();
  void controlsSitWhereTheFormPutsThem();
  void controlsStartWithTheirTextsAndSettings();
  void barsFollowTheirWidthAndAreClippedByTheBox();
  void startUpFallsBackToCom2WithoutAMessage();
  void bothPortsAbsentShowBothMessagesThenPollOnNoPort();
  void scrollBarsSendTheAnalogOutputs();
  void onePollReachesTheDeviceAndShowsItsReplies();
  void closingTheWindowClosesThePort();
  void missingLibraryEndsTheProgramAfterItsErrorBox();
  void missingRoutineEndsTheProgramAfterItsErrorBox();
};

// A failure here counts against the test just run. Message boxes as such do not count as
// unexpected: the test with both ports absent shows two and must still pass.
void TelmaFormTest::cleanup() {
  QVERIFY2(modals_.unexpected().isEmpty(), qPrintable(modals_.unexpected().join(" | ")));
}

void TelmaFormTest::controlsSitWhereTheFormPutsThem() {
  Panel p(Absent(), Absent());
  QCOMPARE(p.form.objectName(), QStringLiteral("TELMA"));
  QCOMPARE(p.form.windowTitle(), QStringLiteral("TELMA Interface"));
  QCOMPARE(p.form.size(), QSize(451, 469));
  QCOMPARE(p.form.pos(), QPoint(106, 100));
  // Equal limits mean the user cannot resize the window.
  QCOMPARE(p.form.minimumSize(), p.form.maximumSize());

  struct Place {
    const char* name;
    const char* parent;
    QRect rect;
  };
  // Each position is relative to the parent named beside it, so the parent is checked along with
  // the rectangle. Text5 belongs to the form although its rectangle, 336 to 409 across and 208 to
  // 237 down, falls inside that of Frame1.
  const Place places[] = {
      {"Frame1", "TELMA", {8, 8, 433, 249}},      {"Picture1", "Frame1", {48, 32, 265, 17}},
      {"Picture4", "Frame1", {48, 152, 265, 17}}, {"Shape1", "Picture1", {0, 0, 5, 17}},
      {"Text1", "Frame1", {328, 24, 89, 29}},     {"Text4", "Frame1", {328, 144, 89, 29}},
      {"Check16", "Frame1", {56, 208, 17, 17}},   {"Check9", "Frame1", {280, 208, 17, 17}},
      {"Text5", "TELMA", {336, 208, 73, 29}},     {"Frame2", "TELMA", {8, 272, 433, 153}},
      {"HScroll1", "Frame2", {56, 32, 257, 17}},  {"HScroll2", "Frame2", {56, 72, 257, 17}},
      {"Text6", "Frame2", {328, 24, 73, 29}},     {"Text7", "Frame2", {328, 64, 73, 29}},
      {"Check8", "Frame2", {64, 120, 17, 17}},    {"Check1", "Frame2", {288, 120, 17, 17}},
      {"Text8", "Frame2", {328, 112, 73, 29}},    {"Option1", "TELMA", {112, 440, 73, 17}},
      {"Option2", "TELMA", {216, 440, 73, 17}},
  };
  for (const Place& place : places) {
    auto* control = p.Control<QWidget>(place.name);
    QVERIFY2(control != nullptr, place.name);
    QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(place.parent));
    QCOMPARE(control->geometry(), place.rect);
  }
  // Text5 lies over Frame1, so it must be above it.
  const auto stack = p.form.children();
  // Both are children of the form, and Qt paints later siblings over earlier ones, so the index in
  // the list tells which is on top.
  QVERIFY(stack.indexOf(p.Control<QLineEdit>("Text5")) >
          stack.indexOf(p.Control<QGroupBox>("Frame1")));

  // Sorting makes the comparison independent of the order of creation. Comparing the full list
  // also catches a label too many.
  QStringList captions;
  for (auto* label : p.form.findChildren<QLabel*>()) captions << label->text();
  captions.sort();
  QCOMPARE(captions,
           (QStringList{"AinA", "AinB", "AinC", "AinD", "AoutA", "AoutB", "Din", "Dout"}));
}

void TelmaFormTest::controlsStartWithTheirTextsAndSettings() {
  Panel p(Absent(), Absent());
  for (int i = 1; i <= 5; ++i) QCOMPARE(p.Text(i), QString());
  // The starting texts have no leading space. Values the program works out later do have one, such
  // as " 0 V", so the two states can be told apart.
  QCOMPARE(p.Text(6), QStringLiteral("0 V"));
  QCOMPARE(p.Text(7), QStringLiteral("0 V"));
  QCOMPARE(p.Text(8), QStringLiteral("0"));

  const QFont text_font = p.Control<QLineEdit>("Text1")->font();
  QVERIFY(text_font.bold());
  QCOMPARE(text_font.pointSizeF(), 13.5);
  const QFont form_font = p.Control<QCheckBox>("Check1")->font();
  QVERIFY(form_font.bold());
  QCOMPARE(form_font.pointSizeF(), 8.25);
  QVERIFY(p.Control<QGroupBox>("Frame1")->font().bold());

  for (int i = 1; i <= 16; ++i) {
    auto* box = p.Control<QCheckBox>(("Check" + std::to_string(i)).c_str());
    QVERIFY(box->text().isEmpty());
    QVERIFY(!box->isChecked());
  }
  QCOMPARE(p.Control<QGroupBox>("Frame1")->title(), QStringLiteral("Inputs"));
  QCOMPARE(p.Control<QGroupBox>("Frame2")->title(), QStringLiteral("Outputs"));

  for (const char* name : {"HScroll1", "HScroll2"}) {
    auto* bar = p.Control<QScrollBar>(name);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 255);
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->pageStep(), 10);
    QCOMPARE(bar->value(), 0);
    // Without tracking, a bar changes its value only when the dragged thumb is let go, which the
    // drag in scrollBarsSendTheAnalogOutputs() relies on.
    QVERIFY(!bar->hasTracking());
  }

  auto* option1 = p.Control<QRadioButton>("Option1");
  auto* option2 = p.Control<QRadioButton>("Option2");
  QCOMPARE(option1->text(), QStringLiteral("COM1"));
  QCOMPARE(option2->text(), QStringLiteral("COM2"));
  QVERIFY(option1->isChecked());
  QVERIFY(!option1->isEnabled());
  QVERIFY(!option2->isChecked());

  auto* timer1 = p.Control<QTimer>("Timer1");
  QVERIFY(timer1 != nullptr);
  // The interval before FormLoad(); start-up raises it to 500 ms.
  QCOMPARE(timer1->interval(), 100);
}

void TelmaFormTest::barsFollowTheirWidthAndAreClippedByTheBox() {
  Panel p(Absent(), Absent());
  auto* shape = dynamic_cast<BarShape*>(p.Control<QWidget>("Shape2"));
  QVERIFY(shape != nullptr);
  // The channel counts from 0, so channel 1 is the bar Shape2. A pixel is 15 twips: 3886.25 / 15 =
  // 259.08.
  p.form.showAnalogInputBar(1, 3886.25f);
  QCOMPARE(shape->widthTwips(), 3886.25f);
  QCOMPARE(shape->width(), 259);  // 259.08 pixels, to the nearest
  p.form.showAnalogInputBar(1, 53.75f);
  QCOMPARE(shape->width(), 4);  // 3.58 pixels
  // The bar shows in its own colour over the box's background.
  p.form.showAnalogInputBar(1, 1500.0f);
  // 1500 twips are 100 pixels, so column 50 lies on the bar and column 150 beside it.
  const QImage drawn = p.Control<QWidget>("Picture2")->grab().toImage();
  QCOMPARE(drawn.pixelColor(50, 8), QColor(0, 0, 128));
  QVERIFY(drawn.pixelColor(150, 8) != QColor(0, 0, 128));
  p.form.showAnalogInputBar(1, 245781.25f);
  // A width far beyond the box, over 16385 pixels, is kept as given and not cut down to fit.
  QCOMPARE(shape->widthTwips(), 245781.25f);
  const QRect box = p.Control<QWidget>("Picture2")->rect();
  QVERIFY(shape->width() >= box.width());
  QCOMPARE(shape->visibleRegion().boundingRect().intersected(box),
           shape->visibleRegion().boundingRect());
}

void TelmaFormTest::startUpFallsBackToCom2WithoutAMessage() {
  PtyPeer com2(0, {.raw = true});
  QVERIFY(com2.ok());
  Panel p(Absent(), com2.slavePath());

  p.panel.FormLoad();

  QVERIFY(modals_.shown().isEmpty());
  QVERIFY(p.Control<QRadioButton>("Option2")->isChecked());
  QVERIFY(!p.Control<QRadioButton>("Option1")->isChecked());
  auto* timer1 = p.Control<QTimer>("Timer1");
  QVERIFY(timer1->isActive());
  QCOMPARE(timer1->interval(), 500);
  // The port held is COM2's.
  p.Control<QScrollBar>("HScroll1")->setValue(7);
  // The bar's command byte 0x40 and its value arrive at COM2's far end, which a ticked option
  // button alone would not prove.
  QCOMPARE(com2.readCount(2, kGenerousWait), (Bytes{0x40, 7}));
}

void TelmaFormTest::bothPortsAbsentShowBothMessagesThenPollOnNoPort() {
  Panel p(Absent(), Absent());

  p.panel.FormLoad();

  QCOMPARE(modals_.shown().size(), 2);
  // The failure of COM1 has no box of its own; both boxes come after COM2 has failed too, in this
  // order.
  QCOMPARE(modals_.boxTexts(), (QStringList{"COM2 Error", "COM Error"}));
  for (const test_support::ShownModal& box : modals_.shown()) {
    QCOMPARE(box.title, QStringLiteral("TELMA1"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, 1);
  }

  // The timer's poll on no port: every read gives the no-byte value.
  QTRY_COMPARE_WITH_TIMEOUT(p.Text(5), QStringLiteral("-1"), kGenerousWaitMs);
  // With no byte to read, the analog inputs show zero, and a bar at zero is still 50 twips wide,
  // about 3 pixels.
  for (int i = 1; i <= 4; ++i) {
    QCOMPARE(p.Text(i), QStringLiteral(" 0 V"));
    auto* shape =
        dynamic_cast<BarShape*>(p.Control<QWidget>(("Shape" + std::to_string(i)).c_str()));
    QCOMPARE(shape->widthTwips(), 50.0f);
  }
  // The no-byte value -1 has all its bits set, so all eight input boxes are ticked.
  for (int i = 9; i <= 16; ++i) {
    QVERIFY(p.Control<QCheckBox>(("Check" + std::to_string(i)).c_str())->isChecked());
  }
  QCOMPARE(p.Text(8), QStringLiteral(" 0"));
}

void TelmaFormTest::scrollBarsSendTheAnalogOutputs() {
  PtyPeer com1(0, {.raw = true});
  QVERIFY(com1.ok());
  Panel p(com1.slavePath(), Absent());
  p.panel.FormLoad();
  QVERIFY(modals_.shown().isEmpty());
  auto* hscroll1 = p.Control<QScrollBar>("HScroll1");
  auto* hscroll2 = p.Control<QScrollBar>("HScroll2");

  // A step is 0.02 V: 255 * 0.02 = 5.1. What goes out is a command byte, 0x40 for the first bar
  // and 0x41 for the second, followed by the bar's value.
  hscroll1->setValue(255);
  QCOMPARE(p.Text(6), QStringLiteral(" 5.1 V"));
  QCOMPARE(com1.readCount(2, kGenerousWait), (Bytes{0x40, 0xFF}));

  hscroll2->setValue(1);
  QCOMPARE(p.Text(7), QStringLiteral(" .02 V"));
  QCOMPARE(com1.readCount(2, kGenerousWait), (Bytes{0x41, 0x01}));

  // A page step adds 10 to the present value 1, giving 11, or .22 V.
  hscroll2->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QCOMPARE(p.Text(7), QStringLiteral(" .22 V"));
  QCOMPARE(com1.readCount(2, kGenerousWait), (Bytes{0x41, 11}));

  // While the thumb is dragged nothing goes out; its release sends the value.
  // Anything the drag sent (100 first) would arrive ahead of the release's
  // two bytes.
  hscroll1->setSliderDown(true);
  hscroll1->setSliderPosition(100);
  hscroll1->setSliderPosition(90);
  hscroll1->setSliderDown(false);
  QCOMPARE(com1.readCount(2, kGenerousWait), (Bytes{0x40, 90}));

  hscroll2->setFocus();
  // An arrow key moves by a single step, from 11 to 12.
  QTest::keyClick(hscroll2, Qt::Key_Right);
  QCOMPARE(p.Text(7), QStringLiteral(" .24 V"));
  QCOMPARE(com1.readCount(2, kGenerousWait), (Bytes{0x41, 12}));

  // Typing into a text box reaches nothing (it would arrive ahead of the next
  // change's bytes); the next change overwrites it.
  QTest::keyClicks(p.Control<QLineEdit>("Text6"), "9");
  QCOMPARE(p.Text(6), QStringLiteral(" 1.8 V9"));
  // The value must differ from the 90 held now, or the bar would report no change and the typed 9
  // would stay.
  hscroll1->setValue(0);
  QCOMPARE(p.Text(6), QStringLiteral(" 0 V"));
  QCOMPARE(com1.readCount(2, kGenerousWait), (Bytes{0x40, 0x00}));
}

void TelmaFormTest::onePollReachesTheDeviceAndShowsItsReplies() {
  PtyPeer com1(0, {.raw = true});
  QVERIFY(com1.ok());
  Panel p(com1.slavePath(), Absent());
  p.panel.FormLoad();
  // Declared after the port and the panel, so its thread has ended before either of them goes
  // away.
  DeviceThread device(com1.fd());
  // The two ends of the output row give bits 0 and 7 between them: 0x01 + 0x80 = 0x81, shown as
  // 129.
  p.Control<QCheckBox>("Check1")->setChecked(true);
  p.Control<QCheckBox>("Check8")->setChecked(true);

  // Called directly instead of waiting for the timer. The call waits for the replies on this
  // thread, so the device has to answer from another.
  p.panel.pollDevice();

  QCOMPARE(device.digital_outputs(), 0x81);
  QCOMPARE(p.Text(8), QStringLiteral(" 129"));
  QCOMPARE(p.Text(1), QStringLiteral(" 5.115 V"));
  QCOMPARE(p.Text(2), QStringLiteral(" .005 V"));
  QCOMPARE(p.Text(3), QStringLiteral(" 0 V"));
  QCOMPARE(p.Text(4), QStringLiteral(" 2.56 V"));
  // The bar is 50 twips at zero and grows by 3.75 a step: 50 + 1023 * 3.75 = 3886.25.
  QCOMPARE(dynamic_cast<BarShape*>(p.Control<QWidget>("Shape1"))->widthTwips(), 3886.25f);
  QCOMPARE(p.Text(5), QStringLiteral(" 5"));
  QVERIFY(p.Control<QCheckBox>("Check9")->isChecked());
  QVERIFY(!p.Control<QCheckBox>("Check10")->isChecked());
  QVERIFY(p.Control<QCheckBox>("Check11")->isChecked());
  QVERIFY(!p.Control<QCheckBox>("Check16")->isChecked());
}

void TelmaFormTest::closingTheWindowClosesThePort() {
  PtyPeer com1(0, {.raw = true});
  QVERIFY(com1.ok());
  Panel p(com1.slavePath(), Absent());
  p.panel.FormLoad();
  p.form.show();
  QVERIFY(!com1.waitForHangUp(0ms));  // held now: a hang-up is the line's state, not news

  p.form.close();

  // The panel is still alive here, so the hang-up comes from closing the window and not from the
  // FormUnload() in Panel's destructor.
  QVERIFY(com1.waitForHangUp(kGenerousWait));
}

namespace {

// The program's own run over `library` in a child of this test: what it said
// on stdout (each box, and whether the window showed) and how it ended.
struct ChildRun {
  // Stays false if the child did not start, ran out of time or crashed; the exit code means
  // something only when this is true.
  bool finished = false;
  int exitCode = -1;
  QString said;
};

// Starts this same executable again, with an argument that makes main() run the program instead of
// the tests. Its exit code and output can then be checked from outside.
ChildRun RunBindingChild(const QString& library) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--binding-child"), library});
  ChildRun run;
  run.finished =
      child.waitForFinished(kGenerousWaitMs) && child.exitStatus() == QProcess::NormalExit;
  run.exitCode = child.exitCode();
  // Read even after a failed run, since the tests print it as their failure message.
  run.said = QString::fromLocal8Bit(child.readAllStandardOutput());
  return run;
}

// Says on stdout, once, that the panel's window showed.
class ShownWatch : public QObject {
 protected:
  // Installed on the application, the filter sees the events of all objects in its thread. It
  // returns false so that each event still reaches its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!told_ && event->type() == QEvent::Show && dynamic_cast<TelmaForm*>(watched) != nullptr) {
      told_ = true;
      std::printf("window shown\n");
      // In the child stdout is a pipe and so buffered; flushing gets the line out however the
      // program ends.
      std::fflush(stdout);
    }
    return false;
  }

 private:
  bool told_ = false;
};

}  // namespace

void TelmaFormTest::missingLibraryEndsTheProgramAfterItsErrorBox() {
  const ChildRun run = RunBindingChild(QStringLiteral("libSERVA-absent.so"));
  QVERIFY2(run.finished, qPrintable(run.said));
  QCOMPARE(run.exitCode, 1);
  // The 3 at the end is the number of the icon QMessageBox::Critical, as main() prints it.
  QVERIFY2(run.said.contains(QStringLiteral("box|TELMA1|Library libSERVA-absent.so not found|3")),
           qPrintable(run.said));
  // The library is missed before the window comes up, unlike a missing routine, which shows only
  // at its first use.
  QVERIFY2(!run.said.contains(QStringLiteral("window shown")), qPrintable(run.said));
}

// CLEARBUFFER is first needed by the poll, once the window is up: its box
// comes then, once, and the program ends as at the start.
void TelmaFormTest::missingRoutineEndsTheProgramAfterItsErrorBox() {
  const QString stub = QStringLiteral(SERVA_STUB_WITHOUT_CLEARBUFFER);
  const ChildRun run = RunBindingChild(stub);
  QVERIFY2(run.finished, qPrintable(run.said));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.said.contains(QStringLiteral("window shown")), qPrintable(run.said));
  // Polls repeat on a timer, so a program that carried on after the first failure could bring up
  // more boxes.
  QCOMPARE(run.said.count(QStringLiteral("box|")), 1);
  QVERIFY2(
      run.said.contains(QStringLiteral("box|TELMA1|Routine CLEARBUFFER not found in library ") +
                        stub + QStringLiteral("|3")),
      qPrintable(run.said));
}

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // More than two arguments are required because argv[2], the library to load, is used below.
  if (argc > 2 && std::strcmp(argv[1], "--binding-child") == 0) {
    ModalDispatcher modals;
    modals.onMessageBox([](QMessageBox& box) {
      // The tests search for this exact form: title, text and icon number, parted by bars.
      std::printf("box|%s|%s|%d\n", qPrintable(box.windowTitle()), qPrintable(box.text()),
                  static_cast<int>(box.icon()));
      std::fflush(stdout);
    });
    ShownWatch shown;
    app.installEventFilter(&shown);
    // The program's result becomes the child's exit code. Returning here also keeps the child from
    // running the tests, which would start further children.
    return RunTelma(argv[2]);
  }
  TelmaFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_test.moc"
