// A new user's first try, in the real window on the device process: the
// "Fuses" tab's 8 MHz preset, "HEX  >  Flash" with demo.hex from the file
// dialog, then the "Terminal" tab, where the demo program's greeting shows.
// Run with a folder as its argument, it leaves a picture of the window after
// each step there.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "shell/window/main_window.h"
#include "tests/support/device_process.h"
#include "tests/support/generous_wait.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/temp_folder.h"
#include "tests/support/torvik_window.h"

namespace {

QString ShotFolder;

}  // namespace

class WindowJourney : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void threeClicksToTheGreeting();

 private:
  void clickTab(int index);
  void shoot(const QString& name, QWidget* widget = nullptr);
  QPushButton* button(const QString& text);

  test_support::TempFolder runtime_;
  test_support::TempFolder nvm_;
  test_support::TempFolder work_;
  std::optional<test_support::DeviceProcess> device_;
  // A box nobody expects would stop the run: it is noted and closed.
  test_support::ModalDispatcher modals_;
  std::unique_ptr<shell::Form1> window_;
};

void WindowJourney::initTestCase() {
  ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  ::setenv("TORVIK_VIRTUAL_BOARD", nvm_.path().c_str(), 1);
  ::setenv("TORVIK_FTDI", "virtual", 1);
  device_.emplace(VIRTUAL_BOARD_EXE);
  QVERIFY(device_->started());
  ::setenv("SERVA_COM1", device_->comPort().c_str(), 1);

  // The folder the launcher prepares: the demo file and COM1 in TORVIK.ini.
  std::filesystem::copy_file(DEMO_HEX, work_.path() / "demo.hex");
  std::ofstream(work_.path() / "TORVIK.ini", std::ios::binary) << "COM1\r\n";
  QVERIFY(::chdir(work_.path().c_str()) == 0);

  window_ = std::make_unique<test_support::TorvikWindow>();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get(), test_support::kGenerousWaitMs));
  shoot("1-start");
}

void WindowJourney::cleanupTestCase() {
  window_.reset();
  device_.reset();
}

void WindowJourney::clickTab(int index) {
  auto* tabs = window_->findChild<QTabBar*>("TabControl1Tabs");
  QVERIFY(tabs != nullptr);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  QCOMPARE(tabs->currentIndex(), index);
}

QPushButton* WindowJourney::button(const QString& text) {
  for (auto* b : window_->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

void WindowJourney::shoot(const QString& name, QWidget* widget) {
  if (ShotFolder.isEmpty()) return;
  (widget != nullptr ? widget : window_.get())->grab().save(ShotFolder + "/" + name + ".png");
}

void WindowJourney::threeClicksToTheGreeting() {
  clickTab(1);
  QPushButton* fuses = button("Fuses: Interner Oszillator 8 MHz");
  QVERIFY(fuses != nullptr);
  QTest::mouseClick(fuses, Qt::LeftButton);
  auto* edit5 = window_->findChild<QLineEdit*>("Edit5");
  QVERIFY(edit5 != nullptr);
  QCOMPARE(edit5->text(), QString(" ok "));
  shoot("2-fuses");

  clickTab(2);
  QPushButton* upload = button("HEX  >  Flash");
  QVERIFY(upload != nullptr);
  // The dialog opens in the tool's folder; the user picks demo.hex there.
  bool picked = false;
  modals_.onFileDialog([&](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) return;  // left open: closed and noted as unexpected
    name->setText("demo.hex");
    shoot("3-dialog", &dialog);
    picked = true;
    QTest::keyClick(name, Qt::Key_Return);
  });
  QTest::mouseClick(upload, Qt::LeftButton);
  QVERIFY2(modals_.unexpected().isEmpty(), qPrintable(modals_.unexpected().join(" | ")));
  QVERIFY2(modals_.boxTexts().isEmpty(), qPrintable(modals_.boxTexts().join(" | ")));
  QVERIFY(picked);
  modals_.reset();  // its handler holds this function's locals
  auto* edit6 = window_->findChild<QLineEdit*>("Edit6");
  QVERIFY(edit6 != nullptr);
  QCOMPARE(edit6->text(), QString("  ok  "));
  shoot("4-flash");

  clickTab(3);
  auto* textIn = window_->findChild<QPlainTextEdit*>("MemoTextIn");
  QVERIFY(textIn != nullptr);
  // The field breaks its lines by width, so the greeting may span two.
  QTRY_VERIFY_WITH_TIMEOUT(
      textIn->toPlainText().remove('\n').contains("Hallo von TORVIK! Echo bereit."),
      test_support::kGenerousWaitMs);
  shoot("5-terminal");
  QVERIFY2(modals_.boxTexts().isEmpty(), qPrintable(modals_.boxTexts().join(" | ")));
}

int main(int argc, char** argv) {
  // A trailing folder argument is ours; the rest are Qt Test's.
  if (argc > 1 && argv[argc - 1][0] != '-') {
    ShotFolder = QString::fromLocal8Bit(argv[argc - 1]);
    --argc;
  }
  QApplication app(argc, argv);
  WindowJourney test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_journey_test.moc"
