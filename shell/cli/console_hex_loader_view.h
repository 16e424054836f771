// The loader's view on the console: the file named on the command line
// stands in for the dialog's answer, the listing is kept (the loader reads
// its own lines back) but not printed, and a refused file's message is one
// error line that names the file ("Fehler: kaputt.hex: Zeile 3: Prüfsumme
// falsch").
#pragma once

#include <string>
#include <vector>

#include "isp/hex_loader.h"
#include "shell/cli/console.h"

namespace cli {

class ConsoleHexLoaderView final : public isp::HexLoaderView {
 public:
  ConsoleHexLoaderView(std::string path, Console& console)
      : path_(std::move(path)), console_(console) {}

  std::optional<std::string> runOpenDialog(const std::string&) override { return path_; }
  void clearListing() override { lines_.clear(); }
  void appendListingLine(const std::string& line) override { lines_.push_back(line); }
  int listingLineCount() const override { return static_cast<int>(lines_.size()); }
  std::string listingLine(int k) const override;
  void replaceListingLine(int k, const std::string& line) override;
  void showMessage(const std::string& text) override;

 private:
  std::string path_;
  Console& console_;
  std::vector<std::string> lines_;
};

}  // namespace cli
