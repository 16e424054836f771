/*
 * Buffers line edits in memory and hands them to the field in apply(). Indexes below existing_
 * live in read_, which is filled from the field on first use; higher ones count into appended_.
 * Until apply() runs the field keeps its old text, so pending edits are visible only through the
 * batch.
 */
#include "shell/terminal/memo_batch.h"

namespace shell {

MemoBatch::MemoBatch(MemoLines& field) : field_(field), existing_(field.lineCount()) {}

std::string MemoBatch::line(std::int32_t i) const {
  if (i < 0) return {};
  if (i < existing_) {
    auto it = read_.find(i);
    if (it == read_.end()) {
      it = read_.emplace(i, CachedLine{emptied_ ? std::string() : field_.line(i), false}).first;
    }
    return it->second.text;
  }
  const auto k = static_cast<std::size_t>(i - existing_);
  return k < appended_.size() ? appended_[k] : std::string();
}

void MemoBatch::replaceLine(std::int32_t i, const std::string& text) {
  if (i < 0) return;
  if (i < existing_) {
    read_[i] = CachedLine{text, true};
    return;
  }
  const auto k = static_cast<std::size_t>(i - existing_);
  if (k < appended_.size()) appended_[k] = text;
}

void MemoBatch::appendLine() {
  appended_.emplace_back();
}

void MemoBatch::empty() {
  emptied_ = true;
  existing_ = 1;
  read_.clear();
  appended_.clear();
}

std::int32_t MemoBatch::lineCount() const {
  return existing_ + static_cast<std::int32_t>(appended_.size());
}

bool MemoBatch::apply() {
  bool changed = emptied_;
  if (emptied_) field_.empty();

  // A poll works at the end of the field: the last line it had, then lines
  // it appended. Written as one rewrite of the field's end from the first
  // changed line on, that costs the same however long the field is.
  std::int32_t first = existing_;
  // The map is ordered by index, so the first changed entry found is the lowest.
  for (const auto& [i, cached] : read_) {
    if (cached.changed) {
      first = i;
      break;
    }
  }
  bool tailKnown = true;
  for (std::int32_t i = first; i < existing_ && tailKnown; ++i) tailKnown = read_.count(i) > 0;

  if (tailKnown && (first < existing_ || !appended_.empty())) {
    std::vector<std::string> tail;
    tail.reserve(static_cast<std::size_t>(existing_ - first) + appended_.size());
    for (std::int32_t i = first; i < existing_; ++i) tail.push_back(read_[i].text);
    tail.insert(tail.end(), appended_.begin(), appended_.end());
    field_.replaceFrom(first, tail);
    changed = true;
  } else if (!tailKnown) {
    for (const auto& [i, cached] : read_) {
      if (!cached.changed) continue;
      field_.replaceLine(i, cached.text);
      changed = true;
    }
    for (const std::string& text : appended_) {
      field_.appendLine();
      if (!text.empty()) field_.replaceLine(field_.lineCount() - 1, text);
      changed = true;
    }
  }

  emptied_ = false;
  // The field is the reference again, so the count comes from it.
  existing_ = field_.lineCount();
  read_.clear();
  appended_.clear();
  return changed;
}

}  // namespace shell
