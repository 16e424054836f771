// The board tool's window as a new user meets it: frame, menus, panels and
// their controls, the tab snapshots, the About and error boxes.
#include <QAction>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "isp/command_ui.h"
#include "shell/snapshot/render_tabs.h"
#include "shell/window/qt_command_ui.h"
#include "tests/shell/window_harness.h"
#include "tests/support/modal_dispatcher.h"

using namespace shell;
using namespace shell::testing;

// Qt Test runs init and cleanup around each test slot, so every test gets a new window in an empty
// folder, with no TORVIK.ini and no state from the test before. Modal boxes are answered by
// modals_, which also records them; a test that expects one reads it from there.
class WindowLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    // Reset before the window is built, so a box shown during its start is counted for this test.
    modals_.reset();
    cwd_ = std::make_unique<TempCwd>();
    window_ = ShowNewWindow();
  }
  void cleanup() {
    // The window goes first, while its own folder is still the current directory.
    window_.reset();
    cwd_.reset();
    // Checked after the window is gone, so a box that its destruction brought up fails the test
    // too.
    QVERIFY2(modals_.unexpected().isEmpty(), qPrintable(modals_.unexpected().join(" | ")));
  }

  void frameCaptionAndPosition() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("KELDRA  TORVIK    V1.3"));
    // The central widget leaves out the menu bar, whose height depends on style and font; the
    // snapshot test adds that height separately.
    QCOMPARE(window_->centralWidget()->size(), QSize(492, 385));
    // Not resizable: the window's size is pinned.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->pos(), QPoint(266, 114));
  }

  void menusAndTheirItems() {
    QStringList menus;
    for (QAction* a : window_->menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, (QStringList{"Datei", "COM", "Hilfe"}));
    QCOMPARE(window_->findChild<QAction*>("beenden1")->text(), QStringLiteral("Beenden"));
    QCOMPARE(window_->findChild<QAction*>("ber1")->text(), QString::fromUtf8("über..."));
    for (int n = 1; n <= 9; ++n) {
      // The item's name is "COM", the number and a fixed 1, so COM2 is "COM21". The last 1 is
      // appended after arg() because "COM%11" would be read as place marker 11.
      auto* item = window_->findChild<QAction*>(QStringLiteral("COM%1").arg(n) + QLatin1Char('1'));
      QVERIFY(item);
      QCOMPARE(item->text(), QStringLiteral("COM%1:").arg(n));
      QVERIFY(item->isCheckable());
      QVERIFY(!item->isChecked());
    }
  }

  void tabsAndPanelsAtStart() {
    QTabBar* tabs = TabsOf(*window_);
    QCOMPARE(tabs->count(), 4);
    QStringList captions;
    for (int i = 0; i < 4; ++i) captions << tabs->tabText(i);
    QCOMPARE(captions, (QStringList{"Start", "Fuses", "Flash", "Terminal"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(VisiblePanels(*window_), QStringList{"PanelStart"});
    // Five pixels wider than the central widget's 492, with the same height of 385.
    QCOMPARE(window_->findChild<QWidget*>("TabControl1")->geometry(), QRect(0, 0, 497, 385));

    const struct {
      const char* name;
      QRect rect;
    } panels[] = {{"PanelStart", {0, 24, 465, 345}},
                  {"PanelProgram", {8, 24, 473, 313}},
                  {"PanelUpload", {16, 24, 473, 337}},
                  {"PanelTerminal", {8, 32, 473, 305}}};
    for (const auto& p : panels) {
      auto* panel = window_->findChild<QFrame*>(p.name);
      QVERIFY2(panel, p.name);
      QCOMPARE(panel->geometry(), p.rect);
      QCOMPARE(panel->frameShape(), QFrame::NoFrame);
    }
    // The timer exists from the start but rests while the "Start" tab is shown.
    QVERIFY(!window_->findChild<QTimer*>("Timer1")->isActive());
    QCOMPARE(window_->findChild<QTimer*>("Timer1")->interval(), 100);
  }

  void boardPicture() {
    auto* image = window_->findChild<QLabel*>("Image1");
    // The label is larger than its picture: 393 - 388 leaves 5 pixels at the right and 329 - 314
    // leaves 15 below. Top-left alignment without scaling keeps the picture sharp and puts the
    // spare room there.
    QCOMPARE(image->geometry(), QRect(32, 16, 393, 329));
    // A 24-bit picture of 388 x 314, shown at its size.
    const QImage picture(QStringLiteral(":/board/board.png"));
    QCOMPARE(picture.size(), QSize(388, 314));
    QVERIFY(!picture.hasAlphaChannel());
    QCOMPARE(image->pixmap().size(), QSize(388, 314));
    QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QVERIFY(!image->hasScaledContents());
  }

  void fusesPanel() {
    const struct {
      const char* box;
      QRect boxRect;
      const char* button;
      const char* caption;
      QRect buttonRect;
      const char* field;
      QRect fieldRect;
      // The field's text at start. Edit4 and Edit5 hold one blank while Edit7 is empty, and the
      // comparison tells the two apart.
      const char* text;
    } rows[] = {
        {"GroupBox1",
         {24, 24, 425, 81},
         "ProgramHex",
         "Fuses: Externer Quarz",
         {24, 24, 201, 33},
         "Edit4",
         {312, 28, 73, 21},
         " "},
        {"GroupBox2",
         {24, 112, 425, 81},
         "ButtonKal",
         "Fuses: Interner Oszillator 8 MHz",
         {24, 24, 201, 33},
         "Edit5",
         {312, 28, 73, 21},
         " "},
        {"GroupBox3",
         {24, 208, 425, 81},
         "ProgBoot",
         "Fuses: Bootloader 0x3C00",
         {32, 24, 185, 33},
         "Edit7",
         {312, 32, 73, 21},
         ""},
    };
    for (const auto& r : rows) {
      auto* box = window_->findChild<QGroupBox*>(r.box);
      QVERIFY2(box, r.box);
      QCOMPARE(box->geometry(), r.boxRect);
      QCOMPARE(box->title(), QString());
      // Searched within the box, not the window, so a button placed in the wrong group fails here.
      // The button and field rectangles are relative to their parent for the same reason.
      auto* button = box->findChild<QPushButton*>(r.button);
      QVERIFY2(button, r.button);
      QCOMPARE(button->text(), QString::fromLatin1(r.caption));
      QCOMPARE(button->geometry(), r.buttonRect);
      auto* field = box->findChild<QLineEdit*>(r.field);
      QVERIFY2(field, r.field);
      QCOMPARE(field->text(), QString::fromLatin1(r.text));
      QCOMPARE(field->geometry(), r.fieldRect);
      // The Tab key must lead from each button straight to the field beside it.
      QCOMPARE(button->nextInFocusChain(), field);
    }
  }

  void flashPanel() {
    auto* panel = window_->findChild<QWidget*>("PanelUpload");
    auto* upload = panel->findChild<QPushButton*>("Upload");
    QCOMPARE(upload->text(), QStringLiteral("HEX  >  Flash"));
    QCOMPARE(panel->findChild<QLineEdit*>("Edit6")->text(), QStringLiteral(" "));
    auto* bar = panel->findChild<QProgressBar*>("ProgressBar2");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(bar->value(), 0);
    auto* memo = panel->findChild<QPlainTextEdit*>("Memo1");
    QVERIFY(memo->toPlainText().isEmpty());
    // QFontInfo describes the font really in use, whereas QFont would only repeat what was asked
    // for.
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    // The size of PanelUpload as tabsAndPanelsAtStart pins it, with its origin at 0,0 because
    // child geometry is relative to the parent. The three controls are only required to lie
    // inside, not at exact places.
    const QRect inside(0, 0, 473, 337);
    for (QWidget* w : std::initializer_list<QWidget*>{memo, upload, bar})
      QVERIFY2(inside.contains(w->geometry()), qPrintable(w->objectName()));
    // Listing on top, the command row below it.
    QVERIFY(upload->geometry().top() > memo->geometry().bottom());
  }

  void eachTabShowsItsPanelInTheSnapshots() {
    QTemporaryDir out;
    const QStringList files = RenderTabs(*window_, out.path());
    QCOMPARE(files.size(), 4);
    // Taken from the live window, as the menu bar's height is not fixed like the 385 pixels below
    // it.
    const int menuHeight = window_->menuBar()->height();
    for (const QString& file : files) {
      const QImage shot(file);
      QCOMPARE(shot.size(), QSize(492, 385 + menuHeight));
    }
    const QStringList panelOfTab = {"PanelStart", "PanelProgram", "PanelUpload", "PanelTerminal"};
    // Visits all four tabs, and reaches tab 3 once from 1 and once from 2, so a panel that the
    // previous tab left visible would show up as a second name.
    for (int tab : {1, 3, 0, 2, 3, 1}) {
      ClickTab(*window_, tab);
      QCOMPARE(VisiblePanels(*window_), QStringList{panelOfTab.at(tab)});
    }
  }

  void aboutBoxNamesProgramAndVersion() {
    // Starts at the failing value, so the test also fails if the callback never runs.
    bool pictured = true;
    // The pixmap is read while the box is open; the checks below work on the record that modals_
    // keeps of it.
    modals_.onMessageBox([&](QMessageBox& box) { pictured = !box.iconPixmap().isNull(); });
    window_->findChild<QAction*>("ber1")->trigger();
    QCOMPARE(modals_.shown().size(), 1);
    const test_support::ShownModal box = modals_.shown().first();
    QVERIFY(box.text.contains(QStringLiteral("KELDRA TORVIK")));
    QVERIFY(box.text.contains(QStringLiteral("V1.3")));
    // A plain message box: the program's title, no icon, a single OK.
    QCOMPARE(box.type, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, QStringLiteral("TORVIK"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(!pictured);
    QCOMPARE(box.buttons, 1);
  }

  void commandErrorBox() {
    bool modal = false;
    QPoint centre;
    modals_.onMessageBox([&](QMessageBox& box) {
      modal = box.isModal();
      // The frame's centre and not the client area's, so a title bar does not shift the result.
      centre = box.frameGeometry().center();
    });
    shell::QtCommandUi().showErrorBox("FT_Open: FT_DEVICE_NOT_FOUND");
    QCOMPARE(modals_.shown().size(), 1);
    const test_support::ShownModal box = modals_.shown().first();
    QCOMPARE(box.title, QStringLiteral("Fehler"));
    QCOMPARE(box.text, QStringLiteral("FT_Open: FT_DEVICE_NOT_FOUND"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, 1);
    QVERIFY(modal);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Adds the distances in x and y, leaving room for rounding: 2 and 2 off gives 4 and passes, 3
    // and 2 gives 5 and fails. The centre is that of the available area, without panels or docks.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
  }

 private:
  test_support::ModalDispatcher modals_;
  std::unique_ptr<TempCwd> cwd_;
  // Declared last and so destroyed first, before the folder and the dispatcher it runs with.
  // ShowNewWindow returns a TorvikWindow; deleting it through Form1 works because QObject's
  // destructor is virtual.
  std::unique_ptr<Form1> window_;
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
