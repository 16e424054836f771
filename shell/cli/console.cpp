#include "shell/cli/console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/shown_name.h"

namespace cli {

bool Console::wrote() {
  if (out_.good()) return true;
  out_.clear();
  return false;
}

void Console::line(const std::string& text) {
  if (beforeLine_ && !inBeforeLine_) {
    inBeforeLine_ = true;
    beforeLine_();
    inBeforeLine_ = false;
  }
  endProgress();
  out_ << base::ShownName(text) << '\n';
  out_.flush();
  if (!wrote()) linesLost_ = true;
}

void Console::progress(const std::string& text) {
  if (!terminal_) return;
  // Back to the line's start, the new text, and the rest of the old one cleared.
  out_ << '\r' << base::ShownName(text) << "\033[K";
  out_.flush();
  wrote();
  progressOpen_ = true;
}

void Console::endProgress() {
  if (!progressOpen_) return;
  out_ << '\n';
  out_.flush();
  wrote();
  progressOpen_ = false;
}

bool StderrIsTerminal() {
  if (::isatty(STDERR_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace cli
