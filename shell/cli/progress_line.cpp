#include "shell/cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/shown_name.h"

namespace cli {
namespace {

// Short enough that the whole line, at 256 pages, 32 KB and minutes, fits
// an 80-column terminal: a line that wraps cannot be redrawn with \r.
constexpr int kBarWidth = 16;
// The longest phase's name, "schreiben": the bars of a command's phases
// start in the same column, one under the other.
constexpr std::size_t kLabelWidth = 9;

// "schreiben [####............]  25 %   12/40 Seiten", and the bytes when asked.
std::string BarWithCounts(const Progress& progress, bool bytes) {
  const int done = progress.maximum > 0 ? std::clamp(progress.pages, 0, progress.maximum) : 0;
  const int filled = progress.maximum > 0 ? done * kBarWidth / progress.maximum : 0;
  const int percent = progress.maximum > 0 ? done * 100 / progress.maximum : 0;
  char counts[96];
  std::snprintf(counts, sizeof counts, "%3d %%  %3d/%d Seiten", percent, progress.pages,
                progress.maximum);
  std::string text = counts;
  if (bytes) {
    std::snprintf(counts, sizeof counts, "  %5d/%d Bytes", progress.bytes, progress.totalBytes);
    text += counts;
  }
  const std::size_t width = base::ShownWidth(progress.label);
  const std::string padding(width < kLabelWidth ? kLabelWidth - width : 0, ' ');
  return progress.label + padding + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + text;
}

}  // namespace

std::string SecondsText(double seconds) {
  const long tenths = std::lround(std::max(0.0, seconds) * 10);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

std::string ProgressBarLine(const Progress& progress) {
  return BarWithCounts(progress, true) + "  " + SecondsText(progress.seconds);
}

std::string BoardProgressLine(const Progress& progress) {
  return BarWithCounts(progress, false) + "  " + SecondsText(progress.seconds);
}

std::string ProgressDoneLine(const Progress& progress) {
  return progress.label + ": " + std::to_string(progress.pages) + "/" +
         std::to_string(progress.maximum) + " Seiten, " + std::to_string(progress.bytes) +
         " Bytes, " + SecondsText(progress.seconds);
}

}  // namespace cli
