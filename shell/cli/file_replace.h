// Writing a file the user named, whole or not at all.
#pragma once

#include <string>

namespace cli {

// A new file beside `path`, created at once (so that a command learns that
// it cannot write there before it spends time on the board) and renamed
// over `path` by commit(): an existing file is only ever replaced by a
// complete one. Without a commit the new file is removed again. It gets the
// usual mode, 0666 less the umask.
class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Empty when the new file could be created, else why not, in the tool's words.
  const std::string& problem() const { return problem_; }
  // Writes `contents` and renames the file over `path`; empty on success.
  std::string commit(const std::string& contents);

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::string problem_;
};

}  // namespace cli
