/*
 * Prints each driver note to stderr, flushed at once.
 */
#include "ftdi/stderr_notes.h"

#include <cstdio>

namespace ftdi {

void StderrNotes::note(const std::string& line) {
  // Through `%s`, a percent sign in `line` prints literally.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace ftdi
