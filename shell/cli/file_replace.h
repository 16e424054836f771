// Writing a file the user named, whole or not at all.
#pragma once

#include <string>

#include "base/file_replacement.h"

namespace cli {

// A new file beside `path`, created at once and renamed over `path` by
// commit(): an existing file is only ever replaced by a complete one.
// Everything that would make the rename fail or lose something is found
// here, before a command spends time on the board: a name that is no file
// name ("", "x/"), a folder, FIFO or device at the name (renaming over it
// would take it away), a folder that is not there or not writable, and
// another user's file in a sticky folder such as /tmp. A symlink at the name
// is replaced by the file; what it pointed to is left alone.
//
// The new file keeps what the old one had (base::FileReplacement): its mode
// bits and, when root replaces it, its owner and group. A new name, or one
// that was a symlink, gets the usual mode, 0666 less the umask. Without a
// commit, and on a second Ctrl+C, the new file is removed again, also when
// several boards' files are on their way at once.
class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Empty when the file can be replaced, else why not, in the tool's words.
  const std::string& problem() const { return problem_; }
  // Writes `contents` and renames the file over `path`; empty on success.
  std::string commit(const std::string& contents);

 private:
  std::string prepare();
  void discard();

  std::string path_;
  base::FileReplacement replacement_;
  std::string problem_;
  int removal_ = -1;  // the temporary file's slot for a second Ctrl+C
};

}  // namespace cli
