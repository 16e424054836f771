// Collects one poll's line changes to a field and applies them at once.
//
// The received fields are never trimmed, so they can hold a great many lines.
// A poll only ever touches the last line or two, so the batch reads each line
// it needs from the field once, keeps the edits in memory and writes back only
// the lines that changed, followed by the lines appended.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/terminal/memo_lines.h"

namespace shell {

class MemoBatch : public MemoLines {
 public:
  explicit MemoBatch(MemoLines& field);

  std::string line(std::int32_t i) const override;
  void replaceLine(std::int32_t i, const std::string& text) override;
  void appendLine() override;
  void empty() override;
  std::int32_t lineCount() const override;

  // Writes the collected changes to the field; the batch then starts afresh.
  // Returns whether the field changed.
  bool apply();

 private:
  struct CachedLine {
    std::string text;
    bool changed = false;
  };

  MemoLines& field_;
  bool emptied_ = false;
  std::int32_t existing_ = 0;  // lines the field had when the batch began
  mutable std::map<std::int32_t, CachedLine> read_;
  std::vector<std::string> appended_;
};

}  // namespace shell
