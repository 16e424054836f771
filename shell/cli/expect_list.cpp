#include "shell/cli/expect_list.h"

namespace cli {

void ExpectList::feed(char32_t character) {
  if (allSeen()) return;
  const std::u32string& wanted = texts_[next_];
  tail_.push_back(character);
  if (tail_.size() >= wanted.size() &&
      tail_.compare(tail_.size() - wanted.size(), wanted.size(), wanted) == 0) {
    // The next text must come after this one: nothing of it counts again.
    ++next_;
    tail_.clear();
    return;
  }
  // Only the last characters can still begin a match.
  if (tail_.size() >= wanted.size()) tail_.erase(0, tail_.size() - (wanted.size() - 1));
}

}  // namespace cli
