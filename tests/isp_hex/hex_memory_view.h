// A HexLoaderView over plain memory: the listing as a vector of lines, the
// dialog's answer set beforehand, every message kept. What the window does
// over its widgets, minus the widgets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "isp/hex_loader.h"

namespace isp_test {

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

}  // namespace isp_test
