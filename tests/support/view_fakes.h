// The loader's and the upload's views over plain memory: what the window
// does over its widgets, minus the widgets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "isp/flash_upload.h"
#include "isp/hex_loader.h"

namespace test_support {

// The listing as a vector of lines, the dialog's answer set beforehand,
// every message kept.
class HexMemoryView : public isp::HexLoaderView {
 public:
  std::optional<std::string> dialogAnswer;  // nullopt: the user cancels
  std::vector<std::string> dialogRequests;  // initial names the dialog was given
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  int clears = 0;

  std::optional<std::string> runOpenDialog(const std::string& initialName) override {
    dialogRequests.push_back(initialName);
    return dialogAnswer;
  }
  void clearListing() override {
    lines.clear();
    ++clears;
  }
  void appendListingLine(const std::string& line) override { lines.push_back(line); }
  int listingLineCount() const override { return static_cast<int>(lines.size()); }
  std::string listingLine(int k) const override { return lines.at(static_cast<std::size_t>(k)); }
  void replaceListingLine(int k, const std::string& line) override {
    lines.at(static_cast<std::size_t>(k)) = line;
  }
  void showMessage(const std::string& text) override { messages.push_back(text); }
};

// Edit6 and ProgressBar2 as the upload set them, every change kept;
// `onPosition` lets a test act while the upload runs.
class UploadRecorder : public isp::FlashUploadView {
 public:
  std::vector<std::string> statusTexts;
  std::vector<int> maxima;
  std::vector<int> positions;
  std::function<void(int)> onPosition;

  void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
  // The text Edit6 shows now.
  std::string status() const { return statusTexts.empty() ? std::string() : statusTexts.back(); }
  void setProgressMaximum(int maximum) override { maxima.push_back(maximum); }
  void setProgressPosition(int position) override {
    positions.push_back(position);
    if (onPosition) onPosition(position);
  }
};

}  // namespace test_support
