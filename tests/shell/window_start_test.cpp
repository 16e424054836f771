// The board tool's window as its program starts it: this test's main calls
// shell::RunTorvik, the function torvik's main calls, and the tests run
// inside its event loop on the window it made. ctest runs it under a C and
// an en_US locale. Judged by what the user sees: Qt's own texts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <string>

#include "shell/main_window.h"
#include "shell/torvik_program.h"
#include "tests/shell/window_harness.h"

using shell::testing::ClickTab;
using shell::testing::ModalAnswerer;

namespace {

shell::Form1* TheWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<shell::Form1*>(w)) return form;
  return nullptr;
}

class WindowStart : public testing::Test {
 protected:
  void SetUp() override {
    window_ = TheWindow();
    ASSERT_TRUE(window_);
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
  ModalAnswerer answerer([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) return;
    ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
    for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
      buttons << b->text();
    for (QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text();
    dialog->reject();
  });
  QTest::mouseClick(window_->findChild<QPushButton*>("Upload"), Qt::LeftButton);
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
      status = RUN_ALL_TESTS();
      if (shell::Form1* window = TheWindow()) window->close();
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
