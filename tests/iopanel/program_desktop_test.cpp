// TELMA1's desktop as its main sets it up: this test's main calls
// iopanel::RunTelmaProgram, the function telma1's main calls, with COM1 on a
// pseudo-terminal, and the tests run inside its event loop. ctest runs it
// under an en_US locale (what Qt writes must be German all the same), offscreen
// and on an X server with its desktop theme.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <optional>

#include "iopanel/form/message_boxes.h"
#include "iopanel/form/telma_app.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/pty_peer.h"

namespace {

// The program's one answerer of modal windows, there before its first box.
std::optional<test_support::ModalDispatcher> Modals;

TEST(PanelDesktop, QtSpeaksAndWritesGermanWhateverTheSystemsLocale) {
  const QLocale shown;
  EXPECT_EQ(shown.language(), QLocale::German);
  EXPECT_EQ(shown.territory(), QLocale::Germany);
  EXPECT_EQ(shown.toString(1.5, 'f', 1).toStdString(), "1,5");
  EXPECT_EQ(shown.formattedDataSize(1444).toStdString(), "1,41 KiB");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");
  EXPECT_TRUE(Modals->unexpected().isEmpty()) << Modals->unexpected().join(" | ").toStdString();
}

// The boxes' buttons are words alone, as on the panel's desktop (a desktop
// theme would put a tick on "OK"); the error box keeps its own symbol.
TEST(PanelDesktop, BoxButtonsArePlainWords) {
  Modals->reset();
  QStringList buttons;
  Modals->onMessageBox([&](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons())
      buttons << button->text() + (button->icon().isNull() ? QString() : QStringLiteral(" + icon"));
  });
  iopanel::ShowProgramMessage(nullptr, "Kein Gerät gefunden");
  iopanel::ShowBindingErrorBox("Die Routine OPENCOM fehlt.");
  ASSERT_EQ(Modals->messageBoxes().size(), 2);
  EXPECT_EQ(Modals->messageBoxes().at(0).icon, QMessageBox::NoIcon);
  EXPECT_EQ(Modals->messageBoxes().at(1).icon, QMessageBox::Critical);
  EXPECT_EQ(buttons.join(" | ").toStdString(), "OK | OK");
  EXPECT_TRUE(Modals->unexpected().isEmpty()) << Modals->unexpected().join(" | ").toStdString();
  Modals->reset();  // its handler holds the test's locals
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The panel opens COM1 at its start; a line there keeps it from its boxes.
  test_support::PtyPeer com1(1, test_support::PtyPeer::Options{.holdSlave = true});
  static int status = 1;
  // Runs as soon as RunTelmaProgram has made its application object; the
  // tests then run once the form is up and its event loop turns.
  qAddPreRoutine([] {
    Modals.emplace();
    QTimer::singleShot(0, [] {
      status = RUN_ALL_TESTS();
      QApplication::closeAllWindows();
      QApplication::quit();
    });
  });
  char name[] = "telma1";
  char* args[] = {name, nullptr};
  const int ran = iopanel::RunTelmaProgram(1, args, SERVA_LIBRARY);
  Modals.reset();
  return ran == 0 ? status : 1;
}
