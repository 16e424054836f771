// One click in the window as torvik's main runs it (shell::RunTorvikWindow,
// with the driver chosen from this process's environment): what reached
// stderr during the click and the boxes it opened.
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <string>

#include "ftdi/driver_choice.h"
#include "shell/torvik_program.h"
#include "shell/window/main_window.h"
#include "tests/support/modal_dispatcher.h"

namespace shell::testing {

struct ProgramWindowClick {
  // 0 when the button was there and only message boxes opened.
  int ran = 0;
  QStringList boxes;
  std::string stderrText;
};

inline ProgramWindowClick ClickInProgramWindow(const QString& button) {
  ProgramWindowClick click;
  char name[] = "torvik";
  char* args[] = {name, nullptr};
  click.ran = shell::RunTorvikWindow(
      1, args, ftdi::DriverChoiceFromEnvironment(), [&](shell::Form1& window) {
        window.show();
        test_support::ModalDispatcher modals;  // the one answerer of this test program
        auto* pressed = window.findChild<QPushButton*>(button);
        if (pressed == nullptr) return 1;
        ::testing::internal::CaptureStderr();
        QTest::mouseClick(pressed, Qt::LeftButton);
        click.stderrText = ::testing::internal::GetCapturedStderr();
        click.boxes = modals.boxTexts();
        return modals.unexpected().isEmpty() ? 0 : 2;
      });
  return click;
}

}  // namespace shell::testing
