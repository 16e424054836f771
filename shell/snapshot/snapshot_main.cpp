// torvik-snapshot <folder>: the four tabs of the board tool as PNG files.
// Meant for the offscreen platform (QT_QPA_PLATFORM=offscreen). It sets up
// and runs the window as the tool does, reading TORVIK.ini in the current
// directory, but never closes it, so the settings file is left as it was.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "serialline/standard_descriptors.h"
#include "shell/snapshot/render_tabs.h"
#include "shell/torvik_program.h"

int main(int argc, char** argv) {
  serva::OpenStandardDescriptors();
  return shell::RunTorvikWindow(
      argc, argv, ftdi::DriverChoiceFromEnvironment(), [](shell::Form1& window) {
        // Qt has taken its own options (-platform, ...) out by now.
        const QStringList args = QCoreApplication::arguments();
        if (args.size() != 2) {
          std::fprintf(stderr, "usage: torvik-snapshot <folder>\n");
          return 2;
        }
        if (!QDir().mkpath(args.at(1))) {
          std::fprintf(stderr, "torvik-snapshot: cannot create %s\n", qPrintable(args.at(1)));
          return 1;
        }
        const QStringList files = shell::RenderTabs(window, args.at(1));
        if (files.isEmpty()) {
          std::fprintf(stderr, "torvik-snapshot: cannot write into %s\n", qPrintable(args.at(1)));
          return 1;
        }
        for (const QString& file : files) std::printf("%s\n", qPrintable(file));
        return 0;
      });
}
