// The board tool's window as its program starts it: this test's main calls
// shell::RunTorvik, the function torvik's main calls, and the tests run
// inside its event loop on the window it made. ctest runs it under a C and
// an en_US locale and at scale factor 2. Judged by what the user sees: Qt's
// own texts, each control's font, texts that fit, whole lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <optional>
#include <string>

#include "shell/torvik_program.h"
#include "shell/window/main_window.h"
#include "shell/window/qt_command_ui.h"
#include "tests/shell/window_harness.h"
#include "tests/support/generous_wait.h"
#include "tests/support/modal_dispatcher.h"

using shell::testing::ClickTab;

namespace {

// The program's one answerer of modal windows, made once its event loop runs.
std::optional<test_support::ModalDispatcher> Modals;

shell::Form1* TheWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<shell::Form1*>(w)) return form;
  return nullptr;
}

// The bitmap copy of MS Sans Serif serves at scale factor 1 only; at any
// other its scalable stand-in does.
bool Unscaled() {
  return qGuiApp->devicePixelRatio() == 1.0;
}

QString FormFamily() {
  return Unscaled() ? QStringLiteral("MS Sans Serif") : QStringLiteral("FreeSans");
}

struct Expected {
  QString family;
  int pixels;
};

// The form's font unless the control names another.
Expected ExpectedFont(const QWidget& control) {
  const QString name = control.objectName();
  if (name == QLatin1String("Label2")) return {QStringLiteral("FreeSans"), 13};
  if (name == QLatin1String("Memo1")) return {QStringLiteral("Liberation Mono"), 11};
  return {FormFamily(), 11};
}

void ExpectFont(const QWidget& control, const Expected& expected) {
  // The family drawn, and the em height asked for (a bitmap strike tells its
  // whole height instead: 13 pixels for the 11-pixel em).
  const QFontInfo font(control.font());
  EXPECT_EQ(font.family(), expected.family) << control.objectName().toStdString();
  EXPECT_EQ(control.font().pixelSize(), expected.pixels) << control.objectName().toStdString();
  // What Qt draws at a scale factor must grow with it.
  if (!Unscaled()) {
    EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(font.family(), font.styleName()))
        << control.objectName().toStdString();
  }
}

int Advance(const QWidget& control, const QString& text) {
  return QFontMetrics(control.font()).horizontalAdvance(text);
}

// Room a button's text needs between it and the button's edges, so that it
// does not stand edge to edge.
constexpr int kButtonAir = 6;

// Every control on `panel`: its font, and that its text fits inside it.
void ExpectPanelFontsAndFits(QWidget& panel) {
  int controls = 0;
  for (QWidget* control : panel.findChildren<QWidget*>()) {
    const std::string name = control->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty()) {
      EXPECT_LE(Advance(*label, label->text()), label->width()) << name;
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_LE(Advance(*button, button->text()) + 2 * kButtonAir, button->width()) << name;
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
      if (qobject_cast<QComboBox*>(field->parentWidget())) continue;  // the combo's own editor
      for (const char* text : {" ok ", "Fehler", "  ok  ", " Fehler"})
        EXPECT_LE(Advance(*field, QString::fromLatin1(text)), field->width() - 4) << name;
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.editable = combo->isEditable();
      const int room =
          combo->style()
              ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
              .width();
      for (int i = 0; i < combo->count(); ++i)
        EXPECT_LE(Advance(*combo, combo->itemText(i)), room) << name << " " << i;
    } else if (!qobject_cast<QGroupBox*>(control) && !qobject_cast<QPlainTextEdit*>(control)) {
      continue;
    }
    ExpectFont(*control, ExpectedFont(*control));
    ++controls;
  }
  EXPECT_GT(controls, 0) << panel.objectName().toStdString();
}

class WindowStart : public testing::Test {
 protected:
  void SetUp() override {
    Modals->reset();
    window_ = TheWindow();
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    EXPECT_TRUE(Modals->unexpected().isEmpty()) << Modals->unexpected().join(" | ").toStdString();
    Modals->reset();  // its handlers hold the test's locals
  }
  QWidget& panel(const char* name) {
    auto* panel = window_->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_TRUE(panel) << name;
    return *panel;
  }
  void showTab(int index, const char* panelName) {
    ClickTab(*window_, index);
    QApplication::processEvents();
    ASSERT_TRUE(panel(panelName).isVisible()) << panelName;
  }

  QPointer<shell::Form1> window_;
};

TEST_F(WindowStart, FileDialogAndContextMenuSpeakGerman) {
  showTab(2, "PanelUpload");
  QStringList buttons, labels;
  bool ownDialog = false;
  Modals->onFileDialog([&](QFileDialog& dialog) {
    ownDialog = dialog.testOption(QFileDialog::DontUseNativeDialog);
    for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
      buttons << b->text() + (b->icon().isNull() ? QString() : QStringLiteral(" + icon"));
    for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
    dialog.reject();
  });
  QTest::mouseClick(window_->findChild<QPushButton*>("Upload"), Qt::LeftButton);
  EXPECT_EQ(Modals->types(), QStringList{QStringLiteral("QFileDialog")});
  EXPECT_TRUE(ownDialog) << "Qt's own dialog, German whatever the desktop";
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("&Öffnen"), QStringLiteral("Abbrechen")}));
  for (const char* label : {"Suchen in:", "Datei&name:", "Dateien des Typs:"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << labels.join('|').toStdString();

  auto* field = window_->findChild<QLineEdit*>("Edit6");
  ASSERT_TRUE(field);
  const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
  QStringList items;
  for (QAction* action : menu->actions()) items << action->text().section('\t', 0, 0);
  for (const char* item : {"&Kopieren", "Alles auswählen"})
    EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << items.join('|').toStdString();
}

// A file of `bytes` bytes, last changed at 15:08:12 on 3 January 2027.
void PutFile(const QString& path, int bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'x'));
  file.close();
  const QDateTime changed(QDate(2027, 1, 3), QTime(15, 8, 12));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

// The dialog's details are German in every column, whatever the system's
// locale, and each column and the side bar are wide enough for their texts.
TEST_F(WindowStart, FileDialogDetailsAreGermanAndFit) {
  const QString folder = QDir::current().filePath(QStringLiteral("dialog"));
  ASSERT_TRUE(QDir().mkpath(folder));
  PutFile(folder + QStringLiteral("/demo.hex"), 1444);
  PutFile(folder + QStringLiteral("/a.txt"), 6);
  showTab(2, "PanelUpload");
  QMap<QString, QStringList> rows;
  QStringList cut;
  Modals->onFileDialog([&](QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(folder);
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(details);
    const auto read = [&] {
      rows.clear();
      QAbstractItemModel* model = details->model();
      const QModelIndex root = details->rootIndex();
      for (int r = 0; r < model->rowCount(root); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << model->index(r, c, root).data().toString();
        rows[cells.first()] = cells;
      }
      // Complete once both files are there with their sizes and dates.
      return rows.size() == 2 && !rows.value("a.txt").value(3).isEmpty() &&
             !rows.value("demo.hex").value(1).isEmpty();
    };
    ASSERT_TRUE(QTest::qWaitFor(read, test_support::kGenerousWaitMs));
    QApplication::processEvents();
    // Qt elides a cell's text when it and the margins on both sides do not fit.
    const int margins =
        2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
    const QFontMetrics metrics(details->font());
    for (const QStringList& cells : std::as_const(rows))
      for (int c = 1; c < 4; ++c)
        if (metrics.horizontalAdvance(cells.at(c)) + margins > details->header()->sectionSize(c))
          cut << cells.at(c);
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(places);
    for (int r = 0; r < places->model()->rowCount(); ++r) {
      const QModelIndex place = places->model()->index(r, 0);
      if (places->sizeHintForIndex(place).width() > places->viewport()->width())
        cut << place.data().toString();
    }
    if (const char* out = std::getenv("WINDOW_START_SHOTS"))
      dialog.grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/file-dialog.png"));
    dialog.reject();
  });
  QTest::mouseClick(window_->findChild<QPushButton*>("Upload"), Qt::LeftButton);
  ASSERT_EQ(Modals->types(), QStringList{QStringLiteral("QFileDialog")});
  EXPECT_EQ(rows.value("demo.hex").value(1).toStdString(), "1,41 KiB");
  EXPECT_EQ(rows.value("a.txt").value(1).toStdString(), "6 Bytes");
  EXPECT_EQ(rows.value("a.txt").value(2).toStdString(), "Einfaches Textdokument");
  EXPECT_EQ(rows.value("a.txt").value(3).toStdString(), "03.01.27 15:08");
  EXPECT_TRUE(cut.isEmpty()) << "cut: " << cut.join(" | ").toStdString();
  QDir(folder).removeRecursively();
}

TEST_F(WindowStart, MenusAndTabsInTheFormsFont) {
  QMenuBar* bar = window_->menuBar();
  ExpectFont(*bar, {FormFamily(), 11});
  for (QAction* menu : bar->actions()) {
    EXPECT_LE(Advance(*bar, menu->text()), bar->actionGeometry(menu).width())
        << menu->text().toStdString();
    ExpectFont(*menu->menu(), {FormFamily(), 11});
  }
  QTabBar* tabs = shell::testing::TabsOf(*window_);
  ExpectFont(*tabs, {FormFamily(), 11});
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_LE(Advance(*tabs, tabs->tabText(i)), tabs->tabRect(i).width()) << i;
}

TEST_F(WindowStart, StartTab) {
  showTab(0, "PanelStart");
  auto* image = window_->findChild<QLabel*>("Image1");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->geometry(), QRect(32, 16, 393, 329));
}

TEST_F(WindowStart, FusesTab) {
  showTab(1, "PanelProgram");
  ExpectPanelFontsAndFits(panel("PanelProgram"));
}

TEST_F(WindowStart, FlashTab) {
  showTab(2, "PanelUpload");
  ExpectPanelFontsAndFits(panel("PanelUpload"));
}

TEST_F(WindowStart, TerminalTab) {
  showTab(3, "PanelTerminal");
  ExpectPanelFontsAndFits(panel("PanelTerminal"));
}

// The ink of `image` inside `area` (device pixels): where it is darker
// than the field's white, and how dark its darkest pixel is.
struct Ink {
  QRect box;
  int darkest = 255;
};

Ink InkIn(const QImage& image, const QRect& area) {
  Ink ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      if (grey > 160) continue;
      ink.box |= QRect(x, y, 1, 1);
      ink.darkest = std::min(ink.darkest, grey);
    }
  return ink;
}

// A received carriage return shows as ␍ that can be read: as tall as the
// letters beside it, and as dark.
TEST_F(WindowStart, ControlPicturesInTextEmpfangenAreAsLargeAsTheText) {
  showTab(3, "PanelTerminal");
  auto* field = window_->findChild<QPlainTextEdit*>("MemoTextIn");
  ASSERT_TRUE(field);
  field->setPlainText(QString::fromUtf8("eit.\u240D\nHallo"));
  QApplication::processEvents();

  const QImage shot = field->viewport()->grab().toImage();
  const qreal scale = shot.devicePixelRatio();
  const auto cell = [&](int from, int to) {
    QTextCursor cursor(field->document());
    cursor.setPosition(from);
    const QRect start = field->cursorRect(cursor);
    cursor.setPosition(to);
    const QRect end = field->cursorRect(cursor);
    return QRect(QPoint(start.left(), start.top()) * scale,
                 QPoint(end.left(), start.bottom()) * scale - QPoint(1, 0));
  };
  const Ink letters = InkIn(shot, cell(0, 4));
  const Ink picture = InkIn(shot, cell(4, 5));
  ASSERT_FALSE(letters.box.isEmpty());
  ASSERT_FALSE(picture.box.isEmpty()) << "the picture is drawn in its own place";
  EXPECT_GE(picture.box.height(), letters.box.height()) << "as tall as the letters";
  EXPECT_LE(picture.darkest, letters.darkest + 40) << "as dark as the text";
  EXPECT_EQ(field->toPlainText(), QString::fromUtf8("eit.\u240D\nHallo"))
      << "the field holds the picture itself";
  if (const char* out = std::getenv("WINDOW_START_SHOTS"))
    shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/text-empfangen.png"));
  field->clear();
}

QImage Shot(QWidget& widget, const char* name) {
  const QImage shot = widget.grab().toImage();
  if (const char* out = std::getenv("WINDOW_START_SHOTS"))
    shot.save(QString::fromLocal8Bit(out) + QLatin1Char('/') + QString::fromLatin1(name));
  return shot;
}

QColor PixelAt(const QImage& shot, QPoint logical) {
  return shot.pixelColor(logical * shot.devicePixelRatio());
}

// The tab pane, the selected tab and the menu bar are one button face, as on
// the form's desktop, not a lighter shade below a grey bar.
TEST_F(WindowStart, TabPaneAndMenuBarShareTheButtonFace) {
  showTab(1, "PanelProgram");
  const QImage shot = Shot(*window_, "window.png");
  QMenuBar* bar = window_->menuBar();
  QTabBar* tabs = shell::testing::TabsOf(*window_);
  auto* pane = window_->findChild<QWidget*>("TabControl1");
  ASSERT_TRUE(pane);
  const QColor face = window_->palette().color(QPalette::Button);
  const QRect lastMenu = bar->actionGeometry(bar->actions().last());
  const QColor barColour =
      PixelAt(shot, bar->mapTo(window_, QPoint(lastMenu.right() + 20, bar->height() / 2)));
  // Below the panels, beside the pane's left edge.
  const QColor paneColour = PixelAt(shot, pane->mapTo(window_, QPoint(4, pane->height() - 6)));
  const QRect selected = tabs->tabRect(tabs->currentIndex());
  const QColor tabColour =
      PixelAt(shot, tabs->mapTo(window_, QPoint(selected.left() + 4, selected.bottom() - 2)));
  EXPECT_EQ(barColour.name().toStdString(), face.name().toStdString());
  EXPECT_EQ(paneColour.name().toStdString(), face.name().toStdString());
  EXPECT_EQ(tabColour.name().toStdString(), face.name().toStdString());
}

// A COM item shows a tick when it is the chosen port, and nothing otherwise:
// no empty box beside the other eight.
TEST_F(WindowStart, ComMenuTicksTheChosenItemAlone) {
  auto* menu = window_->findChild<QMenu*>("COM1");
  ASSERT_TRUE(menu);
  QAction* chosen = window_->findChild<QAction*>("COM21");
  ASSERT_TRUE(chosen);
  chosen->setChecked(true);
  menu->popup(window_->mapToGlobal(QPoint(40, 20)));
  QApplication::processEvents();
  const QImage shot = Shot(*menu, "com-menu.png");
  menu->close();
  chosen->setChecked(false);
  const QColor paper = menu->palette().color(QPalette::Window);
  for (QAction* item : menu->actions()) {
    const QRect row = menu->actionGeometry(item);
    // The item's first column of the height of its row, where a style draws
    // the check box; the text starts further right.
    const QRect check(row.left() + 1, row.top() + 1, row.height() - 2, row.height() - 2);
    int marks = 0;
    for (int y = check.top(); y <= check.bottom(); ++y)
      for (int x = check.left(); x <= check.right(); ++x)
        if (qGray(PixelAt(shot, QPoint(x, y)).rgb()) < qGray(paper.rgb()) - 48) ++marks;
    if (item == chosen)
      EXPECT_GT(marks, 3) << "the chosen item's tick";
    else
      EXPECT_EQ(marks, 0) << item->text().toStdString() << ": nothing beside it";
  }
}

// The boxes' buttons are words alone, as on the form's desktop (a desktop
// theme would put a tick on "OK"); the error box keeps its own symbol.
TEST_F(WindowStart, BoxButtonsArePlainWords) {
  QStringList buttons;
  Modals->onMessageBox([&](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons())
      buttons << button->text() + (button->icon().isNull() ? QString() : QStringLiteral(" + icon"));
  });
  window_->findChild<QAction*>("ber1")->trigger();
  shell::ShowQtErrorBox("FT_Open - Device not found...");
  ASSERT_EQ(Modals->messageBoxes().size(), 2);
  EXPECT_EQ(Modals->messageBoxes().at(0).icon, QMessageBox::NoIcon);
  EXPECT_EQ(Modals->messageBoxes().at(1).icon, QMessageBox::Critical);
  EXPECT_EQ(buttons.join(" | ").toStdString(), "OK | OK");
}

// The lowest line the listing shows is whole: at the top of a long listing
// and scrolled to its end.
TEST_F(WindowStart, ListingShowsOnlyWholeLines) {
  showTab(2, "PanelUpload");
  auto* memo = window_->findChild<QPlainTextEdit*>("Memo1");
  ASSERT_TRUE(memo);
  QStringList lines;
  for (int i = 0; i < 60; ++i) lines << QStringLiteral("%1 0C 94 2A 00").arg(i * 16, 4, 16);
  memo->setPlainText(lines.join('\n'));
  QApplication::processEvents();
  const int bottom = memo->viewport()->height();
  for (bool atEnd : {false, true}) {
    if (atEnd) memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    QApplication::processEvents();
    int shown = 0;
    for (QTextBlock block = memo->document()->firstBlock(); block.isValid(); block = block.next()) {
      const QRect line = memo->cursorRect(QTextCursor(block));
      if (line.bottom() < 0 || line.top() >= bottom) continue;
      ++shown;
      EXPECT_GE(line.top(), 0) << block.text().toStdString() << (atEnd ? " at the end" : "");
      EXPECT_LE(line.top() + line.height(), bottom)
          << block.text().toStdString() << (atEnd ? " at the end" : "");
    }
    EXPECT_GE(shown, 15);
    if (atEnd) {
      const QRect last = memo->cursorRect(QTextCursor(memo->document()->lastBlock()));
      EXPECT_LE(last.top() + last.height(), bottom) << "the last line is shown whole";
    }
  }
  memo->clear();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A folder of its own: the window reads TORVIK.ini here and writes it on close.
  char folder[] = "/tmp/torvik-window-start-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) return 1;
  static int status = 1;
  // Runs as soon as RunTorvik has made its application object; the tests
  // then run once the window is up and its event loop turns.
  qAddPreRoutine([] {
    QTimer::singleShot(0, [] {
      Modals.emplace();
      status = RUN_ALL_TESTS();
      if (shell::Form1* window = TheWindow()) window->close();
      Modals.reset();
      QApplication::quit();
    });
  });
  char name[] = "torvik";
  char* args[] = {name, nullptr};
  const int ran = shell::RunTorvik(1, args);
  ::unlink("TORVIK.ini");
  ::chdir("/");
  ::rmdir(folder);
  return ran == 0 ? status : 1;
}
