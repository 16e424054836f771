#include "shell/cli/console_progress_view.h"

#include <algorithm>
#include <chrono>
#include <numeric>

namespace cli {
namespace {

constexpr int kPageBytes = 2 * isp::PageWords;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

double ConsoleProgressView::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<int> ConsoleProgressView::LoadedBytesPerPage(const isp::FlashImage& image) {
  std::vector<int> pages(isp::kFlashSize / kPageBytes, 0);
  for (int a = 0; a < isp::kFlashSize; ++a) {
    if (image.loaded.test(static_cast<std::size_t>(a)))
      ++pages[static_cast<std::size_t>(a / kPageBytes)];
  }
  return pages;
}

ConsoleProgressView::ConsoleProgressView(Console& console, std::vector<int> pageBytes, Clock clock)
    : console_(console), pageBytes_(std::move(pageBytes)), clock_(std::move(clock)) {
  // An error box in the middle of a phase finishes the phase's bar (or its
  // line in a log) first; the outcome that follows then draws nothing more.
  console_.setBeforeLine([this] { endPhase(); });
}

ConsoleProgressView::~ConsoleProgressView() {
  endPhase();
  console_.setBeforeLine({});
}

void ConsoleProgressView::setStatusText(const std::string& text) {
  status_ = text;
  endPhase();
  if (text == isp::kUploadOk || text == isp::kUploadFailed) return;
  startPhase(text == isp::kUploadRunning ? std::string("schreiben") : Trimmed(text));
}

void ConsoleProgressView::setProgressMaximum(int maximum) {
  maximum_ = maximum;
  position_ = 0;
  if (active_) draw();
}

void ConsoleProgressView::setProgressPosition(int position) {
  // The window's bar goes back to 0 when the target is let go; here the
  // phase has ended by then and keeps its last count.
  if (!active_) return;
  position_ = position;
  draw();
}

void ConsoleProgressView::startPhase(const std::string& label) {
  active_ = true;
  label_ = label;
  maximum_ = 0;
  position_ = 0;
  startedAt_ = clock_();
}

void ConsoleProgressView::endPhase() {
  if (!active_) return;
  active_ = false;
  // A phase that never got its page count (it failed before) leaves no line.
  if (maximum_ <= 0) return;
  if (console_.terminal()) {
    console_.progress(current());
    console_.endProgress();
  } else {
    console_.line(ProgressDoneLine(current()));
  }
}

void ConsoleProgressView::draw() {
  if (maximum_ > 0) console_.progress(current());
}

Progress ConsoleProgressView::current() const {
  Progress progress;
  progress.label = label_;
  progress.pages = position_;
  progress.maximum = maximum_;
  const auto upTo = [this](int pages) {
    const auto end =
        pageBytes_.begin() +
        std::clamp<std::ptrdiff_t>(pages, 0, static_cast<std::ptrdiff_t>(pageBytes_.size()));
    return std::accumulate(pageBytes_.begin(), end, 0);
  };
  progress.totalBytes = upTo(maximum_);
  progress.bytes = upTo(position_);
  progress.seconds = clock_() - startedAt_;
  return progress;
}

}  // namespace cli
