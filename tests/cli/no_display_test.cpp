// The window asked for where there is no display: one line that says so and
// names the commands, and exit status 1, instead of Qt's abort.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace {

TEST(NoDisplay, AWindowStartSaysSoInOneLineAndEndsWithOne) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("QT_QPA_PLATFORM");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-v"}, {"-style", "fusion"}}) {
    const test_support::ToolRun run = test_support::RunTool(TORVIK_EXE, args);
    const std::string name = args.empty() ? "no arguments" : args[0];
    EXPECT_EQ(run.status, 1) << name << ": " << run.err;
    EXPECT_EQ(run.err,
              "torvik: keine Anzeige (DISPLAY und WAYLAND_DISPLAY sind leer); Befehle: torvik "
              "--help\n")
        << name;
    EXPECT_EQ(run.out, "") << name;
  }
  ::setenv("DISPLAY", "", 1);
  EXPECT_EQ(test_support::RunTool(TORVIK_EXE, {}).status, 1) << "an empty DISPLAY is none";
}

// A display that is named but cannot be opened (an X server that is gone, as
// after an ssh session's forwarding ended; a platform there is no plugin for):
// Qt's own lines say why, and the start ends with 1, not with Qt's abort.
TEST(NoDisplay, ADisplayThatWillNotOpenEndsWithOne) {
  struct Case {
    const char* variable;
    const char* value;
  };
  for (const Case& c : {Case{"DISPLAY", ":4711"}, Case{"QT_QPA_PLATFORM", "no-such-platform"}}) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv(c.variable, c.value, 1);
    const test_support::ToolRun run = test_support::RunTool(TORVIK_EXE, {});
    EXPECT_EQ(run.killedBy, 0) << c.variable << ": " << run.err;
    EXPECT_EQ(run.status, 1) << c.variable << ": " << run.err;
    EXPECT_NE(run.err.find("failed to start"), std::string::npos) << run.err;
  }
  ::unsetenv("DISPLAY");
  ::unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
