// Where the commands write: stderr, with a progress line that is redrawn in
// place on a terminal. Every finished line ends a progress line first, so a
// message never lands in the middle of a bar.
//
// A finished line that cannot be written (a closed pipe, a full disk, a
// terminal that went away) is noted: the command's result or its requested
// output is lost, so the command has failed even when its work was done.
// A progress line that cannot be drawn is only skipped; the command goes on.
//
// Every line and progress text goes through base::ShownName on its way out:
// whatever part of it came from elsewhere (a file name, a device's path, a
// chip's USB strings, an environment variable) can neither split the line
// nor drive the user's terminal.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "shell/cli/progress_line.h"

namespace cli {

// Where a console's text goes when it has no stream of its own: one board's
// line among those of several boards at once. A line comes as shown, the
// progress as its counts, for the sink to draw in its own room.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void line(const std::string& shown) = 0;
  virtual void progress(const Progress& progress) = 0;
  virtual void endProgress() = 0;
};

class Console {
 public:
  // `terminal`: the stream is a terminal that can redraw a line (\r).
  Console(std::ostream& out, bool terminal) : out_(&out), terminal_(terminal) {}
  // `terminal`: progress is handed to the sink, else only finished lines.
  Console(ConsoleSink& sink, bool terminal) : sink_(&sink), terminal_(terminal) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool terminal() const { return terminal_; }
  // One finished line.
  void line(const std::string& text);
  // Redraws the progress line; on anything but a terminal it is not drawn.
  void progress(const std::string& text);
  // The same for a phase's bar (ProgressBarLine), or its counts to the sink.
  void progress(const Progress& progress);
  // Leaves the progress line standing as it was last drawn.
  void endProgress();
  // A finished line could not be written.
  bool linesLost() const { return linesLost_; }
  // While set, runs before each finished line: a progress view ends its
  // phase there, so that a message stands after the bar it interrupted and
  // the bar is not drawn a second time below it.
  void setBeforeLine(std::function<void()> beforeLine) { beforeLine_ = std::move(beforeLine); }

 private:
  // Clears the stream's error after a failed write, so that the next line
  // is tried again; true when the write went through.
  bool wrote();

  std::ostream* out_ = nullptr;
  ConsoleSink* sink_ = nullptr;  // instead of out_
  bool terminal_;
  bool progressOpen_ = false;
  bool linesLost_ = false;
  std::function<void()> beforeLine_;
  bool inBeforeLine_ = false;  // the phase's own last line comes through line() too
};

// True for stderr on a terminal that is not "dumb".
bool StderrIsTerminal();

}  // namespace cli
