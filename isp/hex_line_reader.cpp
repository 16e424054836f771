#include "isp/hex_line_reader.h"

namespace isp {

namespace {

inline void Keep(std::string& line, char c) {
  if (line.size() < kHexLineKeep) line.push_back(c);
}

}  // namespace

LineRead HexFileReader::next(std::string& line) {
  line.clear();
  int c = std::getc(file_);
  if (c == EOF) return std::ferror(file_) ? LineRead::kError : LineRead::kEnd;
  while (c != EOF && c != '\r' && c != '\n') {
    Keep(line, static_cast<char>(c));
    c = std::getc(file_);
  }
  if (c == '\r') {
    const int after = std::getc(file_);
    if (after != '\n' && after != EOF) std::ungetc(after, file_);
  }
  // A failure in the middle of a line leaves it incomplete: do not hand it
  // out as if it were whole.
  return std::ferror(file_) ? LineRead::kError : LineRead::kLine;
}

LineRead HexTextReader::next(std::string& line) {
  line.clear();
  if (position_ >= text_.size()) return LineRead::kEnd;
  while (position_ < text_.size()) {
    const char c = text_[position_++];
    if (c == '\n') break;
    if (c == '\r') {
      if (position_ < text_.size() && text_[position_] == '\n') ++position_;
      break;
    }
    Keep(line, c);
  }
  return LineRead::kLine;
}

}  // namespace isp
