// The upload's view on the console. What the window shows in Edit6 and
// ProgressBar2 becomes phases: each status text that is not the outcome
// starts one (" ........" is "schreiben", any other is named by its text,
// " prüfen " for instance), the progress bar counts its pages and bytes, and
// the outcome ("  ok  " or " Fehler") ends it. On a terminal the bar is
// redrawn in place; otherwise each phase gives one line when it ends. A
// message in the middle of a phase (an error box) ends the phase first, so
// each phase is finished once and its message stands after it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "isp/flash_image.h"
#include "isp/flash_upload.h"
#include "shell/cli/console.h"
#include "shell/cli/progress_line.h"

namespace cli {

class ConsoleProgressView final : public isp::FlashUploadView {
 public:
  using Clock = std::function<double()>;  // seconds, from any fixed instant

  // `pageBytes[p]`: the bytes page p carries, which the bar counts once the
  // page is done (the file's bytes in it, or all 128 for a read).
  ConsoleProgressView(Console& console, std::vector<int> pageBytes, Clock clock = SteadySeconds);
  ~ConsoleProgressView() override;

  void setStatusText(const std::string& text) override;
  void setProgressMaximum(int maximum) override;
  void setProgressPosition(int position) override;

  // The last status text, as Edit6 would show it.
  const std::string& status() const { return status_; }
  bool succeeded() const { return status_ == isp::kUploadOk; }

  static double SteadySeconds();
  // The bytes of each page that the image's file set.
  static std::vector<int> LoadedBytesPerPage(const isp::FlashImage& image);

 private:
  void startPhase(const std::string& label);
  void endPhase();
  void draw();
  Progress current() const;

  Console& console_;
  std::vector<int> pageBytes_;
  Clock clock_;
  std::string status_;
  bool active_ = false;
  std::string label_;
  int maximum_ = 0;
  int position_ = 0;
  double startedAt_ = 0;
};

}  // namespace cli
