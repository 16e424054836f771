// Line access to a multi-line text field, as the receive poll needs it.
// Lines hold 8-bit characters; how they look on screen is the field's business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

class MemoLines {
 public:
  virtual ~MemoLines() = default;
  // Line i, or empty text when the field has no line i.
  virtual std::string line(std::int32_t i) const = 0;
  // Replaces line i; a line the field does not have is left alone.
  virtual void replaceLine(std::int32_t i, const std::string& text) = 0;
  // Appends an empty line at the end.
  virtual void appendLine() = 0;
  // Empties the field, which leaves it one empty line 0.
  virtual void empty() = 0;
  virtual std::int32_t lineCount() const = 0;

  // Line `first` and all lines after it become `lines` (at least as many as
  // the field has from `first` on; the rest are appended). A field that can
  // rewrite its end in one step does so; this form goes line by line.
  virtual void replaceFrom(std::int32_t first, const std::vector<std::string>& lines) {
    std::int32_t i = first;
    for (const std::string& text : lines) {
      const bool appended = i >= lineCount();
      if (appended) appendLine();
      if (!appended || !text.empty()) replaceLine(i, text);
      ++i;
    }
  }
};

}  // namespace shell
