// The window as torvik's main runs it (shell::RunTorvikWindow) on the virtual
// board's device process, whose board folder cannot take the fuses: the
// button's box keeps its text, and the device's line about the change it could
// not store reaches the window's stderr once, through the notes main hands
// the driver.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPushButton>
#include <QTest>
#include <cstring>
#include <optional>
#include <string>

#include "ftdi/driver_choice.h"
#include "shell/torvik_program.h"
#include "shell/window/main_window.h"
#include "tests/shell/program_window.h"
#include "tests/shell/window_harness.h"
#include "tests/support/device_process.h"
#include "tests/support/modal_dispatcher.h"
#include "tests/support/odd_files.h"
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

TEST(WindowDriverNotes, TheDevicesLineAboutAFuseChangeItCouldNotStoreReachesStderr) {
  test_support::TempFolder runtime;
  test_support::TempFolder board;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("TORVIK_VIRTUAL_BOARD", board.path().c_str(), 1);
  ::setenv("TORVIK_FTDI", "virtual", 1);
  std::optional<test_support::DeviceProcess> device;
  {
    // Inherited by the device alone: too small for fuses.txt. Its stderr is
    // not this test's capture, which only the window's lines reach.
    const test_support::FileSizeLimit fullDisk(16);
    device.emplace(VIRTUAL_BOARD_PROGRAM);
  }
  ASSERT_TRUE(device->started());

  shell::testing::TempCwd cwd;  // the window's TORVIK.ini
  const ProgramWindowClick click = ClickInProgramWindow(QStringLiteral("ButtonKal"));
  const QStringList& boxes = click.boxes;
  const std::string& said = click.stderrText;
  ASSERT_EQ(click.ran, 0) << "the fuse button is there, and only boxes were shown";
  EXPECT_FALSE(boxes.isEmpty()) << "the failed call's box";
  const std::string line =
      "virtuelles Board: Fuses und Lock-Bits nicht gespeichert: fuses.txt in " +
      board.path().string() + " lässt sich nicht schreiben (" + std::strerror(EFBIG) + ")\n";
  EXPECT_EQ(Count(said, line), 1u) << said;
  const int status = device->stop();
  EXPECT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace
