// The window started on a display that is named but cannot be opened (the X
// server gone, a session that has ended): one line that names it after Qt's
// own, and exit status 1, instead of Qt's abort. Through the function
// torvik's main calls, in a child of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/torvik_program.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// A display number no X server on this machine serves.
std::string UnservedDisplay() {
  int n = 271;
  struct stat seen {};
  while (::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &seen) == 0) ++n;
  return ":" + std::to_string(n);
}

TEST(WindowDisplay, ADisplayThatCannotBeOpenedIsNamedAndEndsWithOne) {
  test_support::TempFolder folder;
  const std::string said = (folder.path() / "stderr").string();
  const std::string display = UnservedDisplay();
  const test_support::ChildEnd end = test_support::RunInChild(
      [&] {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            ::chdir(folder.path().string().c_str()) != 0)
          return 99;
        char name[] = "torvik";
        char* args[] = {name, nullptr};
        return shell::RunTorvik(1, args);
      },
      std::chrono::seconds(20));
  std::ifstream in(said);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(end.returned(1)) << "exit " << end.exitCode << ", signal " << end.signal
                               << (end.hung ? ", hung" : "") << "\n"
                               << text;
  const std::string line = "torvik: keine Anzeige (DISPLAY=" + display +
                           " lässt sich nicht öffnen); Befehle: torvik --help\n";
  ASSERT_GE(text.size(), line.size()) << text;
  EXPECT_EQ(text.substr(text.size() - line.size()), line) << text;
}

}  // namespace
