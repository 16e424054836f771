// Replacing a file whole or not at all: the new content goes to a temp file
// beside it, is written in full and synced, and is then renamed over the
// name, and the folder's entry is synced too. A crash, a full disk or a
// failed write leaves the old file as it was; a symlink, FIFO or device at
// the name is replaced, never written through, and what a symlink pointed
// to is left alone.
//
// The new file keeps what the old one had when the name held a regular
// file: its mode bits and, when root replaces it, its owner and group (a
// group the user belongs to is kept for anyone). A new name, or one that
// held anything else, gets 0666 less the umask.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace base {

// The temp file's name beside `filename` up to its six random letters:
// "." + filename + ".", the visible part shortened (at a character's start,
// so that a UTF-8 name stays readable) so that the whole name stays within
// `nameMax` bytes.
std::string TemporaryPrefix(const std::string& filename, std::size_t nameMax);

// One replacement in its three steps, for a caller that prepares the temp
// file long before it has the content (and may register it for removal in
// between). A replacement not renamed is removed at destruction.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temp file beside `target` with the mode the result is to
  // have. 0, else the errno (the folder missing or not writable, ...).
  int create(const std::filesystem::path& target);
  // The temp file's path once created; empty before and after.
  const std::string& temporaryPath() const { return temporary_; }
  // Writes all of it, syncs and closes the temp file. 0 or the errno.
  int write(const void* data, std::size_t size);
  // Renames the temp file over the target and syncs the folder. 0 or the
  // errno (EISDIR: a folder stands at the name).
  int rename();
  // As rename, but only while nothing stands at the name: EEXIST when
  // something does (another program made it first), which is left alone.
  // For a file that is written once and never replaced.
  int renameIfAbsent();
  // Closes and removes the temp file, when there is one.
  void discard();

 private:
  std::filesystem::path target_;
  std::string temporary_;
  int fd_ = -1;
};

struct Replaced {
  enum class Step { kDone, kCreate, kWrite, kRename };
  Step failedAt = Step::kDone;  // kCreate: nothing was made, the folder refused
  int error = 0;                // the errno of the step that failed
  bool ok() const { return failedAt == Step::kDone; }
};

// All three steps at once. A temp file taken away before the rename (by
// another program's start, as a leftover) is made once more.
Replaced ReplaceFile(const std::filesystem::path& target, const void* data, std::size_t size);

// Removes the temp files a replacement of `folder`/`filename` left when its
// program was killed between creating and renaming one; a folder of such a
// name is the user's and stays.
void RemoveInterruptedReplacements(const std::filesystem::path& folder,
                                   const std::string& filename);

}  // namespace base
