// One device per board folder: two devices on one folder would each keep
// their own copy of the flash and fuses, and the last one to save would
// silently undo the other's programming. The virtual-board process holds it
// while it runs; a program on the libusb stand-in while it claims the chip.
#pragma once

#include <filesystem>
#include <string>

namespace vboard {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Makes the folder if need be (refusing one board_folder.h refuses) and
  // takes an exclusive flock on its lock file "board.lock", held until this
  // object ends (or the process does, so a killed device leaves no stale
  // lock). False with `error` set when another process holds it, or saying
  // why the folder or the file cannot be used.
  bool take(const std::filesystem::path& folder, std::string* error);
  // After a failed take: whether another process holds the lock (rather
  // than the file being unusable).
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace vboard
