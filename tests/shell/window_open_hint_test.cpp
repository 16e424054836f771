// The window as torvik's main runs it (shell::RunTorvikWindow) with
// TORVIK_FTDI=virtual and no virtual board running: a fuse button's box
// keeps its text, and stderr gets the one line the command line prints after
// it, which says what to check.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPushButton>
#include <QTest>
#include <string>

#include "ftdi/open_hint.h"
#include "shell/torvik_program.h"
#include "shell/window/main_window.h"
#include "tests/shell/program_window.h"
#include "tests/shell/window_harness.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/temp_folder.h"

namespace {

using shell::testing::ClickInProgramWindow;
using shell::testing::ProgramWindowClick;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(WindowOpenHint, AFailedOpenKeepsItsBoxAndTellsStderrWhatToCheck) {
  test_support::TempFolder runtime;  // no virtual board's socket in it
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("TORVIK_FTDI", "virtual", 1);
  shell::testing::TempCwd cwd;  // the window's TORVIK.ini
  const ProgramWindowClick click = ClickInProgramWindow(QStringLiteral("ButtonKal"));
  const QStringList& boxes = click.boxes;
  const std::string& said = click.stderrText;
  ASSERT_EQ(click.ran, 0) << "the fuse button is there, and only boxes were shown";
  EXPECT_EQ(boxes, QStringList{QStringLiteral("FT_Open - Device not found...")});
  const std::string hint = ftdi::OpenHintLine({ftdi::OpenProblem::kNoVirtualBoard, {}}) + "\n";
  EXPECT_EQ(Count(said, hint), 1u) << said;
  EXPECT_EQ(Count(said, "Hinweis: "), 1u) << "one line, not one per try: " << said;
}

}  // namespace
