// Reading a HEX file one line at a time. A line ends at a carriage return,
// with an optional line feed after it; a bare line feed (how Linux editors
// and tools end lines) ends a line as well. The end of the file ends the
// last line even without a line break.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace isp {

enum class LineRead { kLine, kEnd, kError };

// The longest well-formed record is 521 characters (255 data bytes). Lines
// may be longer, but only this much of one is kept: whatever the line holds
// beyond it is read and dropped, so a binary file chosen by mistake cannot
// grow one line without bound, and a kept line is still too long to pass.
inline constexpr std::size_t kHexLineKeep = 600;

class HexLineReader {
 public:
  virtual ~HexLineReader() = default;
  // Line: `line` holds the next line without its line break. End: no more
  // lines. Error: the source failed to read.
  virtual LineRead next(std::string& line) = 0;
};

// Over a file opened by the caller (binary mode, so no line break is
// translated before the reader sees it). Does not close it.
class HexFileReader final : public HexLineReader {
 public:
  explicit HexFileReader(std::FILE* file) : file_(file) {}
  LineRead next(std::string& line) override;

 private:
  std::FILE* file_;
};

// Over text in memory (tests, fuzzing, benchmarks). The text must outlive it.
class HexTextReader final : public HexLineReader {
 public:
  explicit HexTextReader(std::string_view text) : text_(text) {}
  LineRead next(std::string& line) override;

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace isp
