#include "shell/cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

// Short enough that the whole line, at 256 pages and 32 KB, fits an
// 80-column terminal: a line that wraps cannot be redrawn with \r.
constexpr int kBarWidth = 20;

}  // namespace

std::string SecondsText(double seconds) {
  const long tenths = std::lround(std::max(0.0, seconds) * 10);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

std::string ProgressBarLine(const Progress& progress) {
  const int filled = progress.maximum > 0
                         ? std::clamp(progress.pages * kBarWidth / progress.maximum, 0, kBarWidth)
                         : 0;
  char counts[96];
  std::snprintf(counts, sizeof counts, "%4d/%d Seiten  %6d/%d Bytes", progress.pages,
                progress.maximum, progress.bytes, progress.totalBytes);
  return progress.label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + counts + "  " +
         SecondsText(progress.seconds);
}

std::string ProgressDoneLine(const Progress& progress) {
  return progress.label + ": " + std::to_string(progress.pages) + "/" +
         std::to_string(progress.maximum) + " Seiten, " + std::to_string(progress.bytes) +
         " Bytes, " + SecondsText(progress.seconds);
}

}  // namespace cli
