// A field for the logic tests: plain lines in memory, with the same rules as
// the window's fields (empty leaves one empty line 0).
#pragma once

#include <string>
#include <vector>

#include "shell/terminal/memo_lines.h"

namespace shell::testing {

class LineMemo : public MemoLines {
 public:
  std::vector<std::string> lines{std::string()};
  int writes = 0;  // replaceLine and appendLine calls that reached the field

  std::string line(std::int32_t i) const override {
    return i >= 0 && i < lineCount() ? lines[static_cast<std::size_t>(i)] : std::string();
  }
  void replaceLine(std::int32_t i, const std::string& text) override {
    ++writes;
    if (i >= 0 && i < lineCount()) lines[static_cast<std::size_t>(i)] = text;
  }
  void appendLine() override {
    ++writes;
    lines.emplace_back();
  }
  void empty() override { lines.assign(1, std::string()); }
  std::int32_t lineCount() const override { return static_cast<std::int32_t>(lines.size()); }
};

}  // namespace shell::testing
