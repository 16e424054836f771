/*
 * Puts finished lines and a redrawn progress line on one stream, or hands both to a sink in its
 * place. Drawing progress sets a shared flag, and the next finished line closes the bar before its
 * own text goes out. A failed write leaves the stream usable, but only a lost finished line is
 * remembered.
 */
#include "shell/cli/console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/shown_name.h"

namespace cli {

bool Console::wrote() {
  if (out_->good()) return true;
  out_->clear();
  return false;
}

void Console::line(const std::string& text) {
  if (beforeLine_ && !inBeforeLine_) {
    inBeforeLine_ = true;
    beforeLine_();
    inBeforeLine_ = false;
  }
  endProgress();
  if (sink_ != nullptr) return sink_->line(base::ShownName(text));
  *out_ << base::ShownName(text) << '\n';
  // Flushing makes a full disk or closed pipe show up at this line instead of a later one.
  out_->flush();
  if (!wrote()) linesLost_ = true;
}

void Console::progress(const std::string& text) {
  if (!terminal_ || sink_ != nullptr) return;
  // Back to the line's start, the new text, and the rest of the old one cleared.
  *out_ << '\r' << base::ShownName(text) << "\033[K";
  out_->flush();
  wrote();
  progressOpen_ = true;
}

void Console::progress(const Progress& progress) {
  if (sink_ == nullptr) return this->progress(ProgressBarLine(progress));
  if (!terminal_) return;
  progressOpen_ = true;
  sink_->progress(progress);
}

void Console::endProgress() {
  if (!progressOpen_) return;
  progressOpen_ = false;
  if (sink_ != nullptr) return sink_->endProgress();
  *out_ << '\n';
  out_->flush();
  wrote();
}

bool StderrIsTerminal() {
  if (::isatty(STDERR_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  // An unset TERM still counts as able to redraw.
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace cli
