// The text of a command's progress: the bar redrawn on a terminal, and the
// one line a log gets when a phase ends.
#pragma once

#include <string>

namespace cli {

struct Progress {
  std::string label;  // "schreiben", "prüfen", "lesen"
  int pages = 0;
  int maximum = 0;
  int bytes = 0;
  int totalBytes = 0;
  double seconds = 0;
};

// "schreiben [####............]  30 %   12/40 Seiten   1536/5000 Bytes  3,1 s",
// the bar of every phase ("prüfen", "lesen") in the same column.
std::string ProgressBarLine(const Progress& progress);
// One board's bar among several, narrow enough to stand after its serial
// number on an 80-column line: "schreiben [####............]  30 %   12/40
// Seiten  3,1 s".
std::string BoardProgressLine(const Progress& progress);
// "schreiben: 40/40 Seiten, 5000 Bytes, 3,1 s"
std::string ProgressDoneLine(const Progress& progress);
// Seconds with one decimal, German style: "3,1 s".
std::string SecondsText(double seconds);

}  // namespace cli
