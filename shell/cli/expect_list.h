// monitor --expect: the texts a script waits for, each to be seen after the
// one before it, in the text the line decodes to (Windows-1252).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

class ExpectList {
 public:
  explicit ExpectList(std::vector<std::u32string> texts) : texts_(std::move(texts)) {}

  // The next received character.
  void feed(char32_t character);
  bool allSeen() const { return next_ == texts_.size(); }
  // How many were seen; the next one is the one still awaited.
  std::size_t seen() const { return next_; }

 private:
  std::vector<std::u32string> texts_;
  std::size_t next_ = 0;
  std::u32string tail_;  // what came after the last text seen, as far as it matters
};

}  // namespace cli
