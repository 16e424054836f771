// torvik: the board tool, a command or the window.
#include "serialline/standard_descriptors.h"
#include "shell/torvik_program.h"

int main(int argc, char** argv) {
  // Before a command opens its temp file or the window its port.
  serva::OpenStandardDescriptors();
  return shell::RunTorvik(argc, argv);
}
