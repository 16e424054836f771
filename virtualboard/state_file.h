// The board's state files on disk, as a user's folder may hold them: the
// name may stand for a folder, a FIFO, a device, a symlink, or a file far
// larger than the board's memory. Reading never blocks, never follows a
// symlink, never opens what is not a regular file and never reads more than
// the format can hold; writing goes through a temp file that replaces the
// name at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace vboard {

struct StateFileRead {
  enum class Outcome {
    kRead,        // `bytes` holds the whole file
    kMissing,     // nothing of that name
    kNotAFile,    // a symlink, folder, FIFO, device or socket; `problem` says which
    kTooLarge,    // more than the limit; `size` holds the file's size, nothing was read
    kUnreadable,  // `problem` names the error
  };
  Outcome outcome = Outcome::kMissing;
  std::string bytes;
  std::uintmax_t size = 0;
  std::string problem;  // "is a FIFO, not a file", "cannot be read: ..."
};

// Reads `path` when it is a regular file of at most `limit` bytes, not
// through a symlink.
StateFileRead ReadStateFile(const std::filesystem::path& path, std::size_t limit);

// Puts `size` bytes at `folder`/`name` through base::ReplaceFile: a temp
// file ".<name>.XXXXXX" beside it, fsync, rename over the name, fsync of the
// folder. A symlink at the name is replaced, its target left alone. False with `error` set on
// failure (and `systemError`, when given, to the errno behind it); the temp file is then gone again
// and the name holds what it held before.
bool ReplaceStateFile(const std::filesystem::path& folder, const std::string& name,
                      const void* data, std::size_t size, std::string* error,
                      int* systemError = nullptr);

// Removes the temp files an interrupted ReplaceStateFile left for `names`.
void RemoveInterruptedWrites(const std::filesystem::path& folder,
                             std::initializer_list<const char*> names);

// Makes `folder` one level at a time, every level it creates with mode 0700;
// levels that already exist keep their mode. False with `error` set when a
// level cannot be made or the result is not a folder.
bool MakePrivateFolder(const std::filesystem::path& folder, std::string* error);

}  // namespace vboard
