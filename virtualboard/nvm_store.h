// Keeps the target's flash, EEPROM, fuses and lock bits in a folder, so they
// survive restarts the way a chip's do: "flash.bin" holds the 32,768 flash
// bytes raw, "eeprom.bin" the 1,024 EEPROM bytes raw, and "fuses.txt" three
// lines, "low=0xE1", "high=0x99" and "lock=0xFF". A fuse file without the
// lock line (one written before the board kept lock bits) reads as unlocked.
//
// Missing files are created with factory contents. A file that is corrupt or
// of the wrong size, or a name that stands for a folder, FIFO or device, is
// read as factory contents, with a word on stderr; it is left as it is until
// the target next writes that memory. Nothing larger than the format holds is
// read. Every save writes a temporary file beside the real one, syncs it and
// renames it over, so a crash leaves either the old image or the new one,
// never half of one; a symlink at the name is replaced, not followed. Temp
// files a killed device left are removed at load. The folder is made with
// mode 0700 (it is the user's state, nobody else's).
//
// When the folder cannot be made or written the board goes on from memory and
// says so on stderr once; a board without a disk is still a board.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "virtualboard/target_memory.h"

namespace vboard {

class NvmStore {
 public:
  // What the store says about its files goes to `say`; without one, to
  // stderr as "virtual board: ...".
  using Say = std::function<void(const std::string&)>;
  explicit NvmStore(std::filesystem::path folder, Say say = {});

  const std::filesystem::path& folder() const { return folder_; }
  void load(TargetMemory& memory);
  void saveFlash(const TargetMemory& memory);
  void saveEeprom(const TargetMemory& memory);
  void saveFuses(const TargetMemory& memory);  // and the lock bits

  // The text form of fuses.txt, and its reader (false: not a fuse file).
  static std::string FuseText(std::uint8_t low, std::uint8_t high, std::uint8_t lock);
  static bool ParseFuseText(const std::string& text, std::uint8_t* low, std::uint8_t* high,
                            std::uint8_t* lock);

 private:
  bool ensureFolder();
  // Reads a raw image of exactly `size` bytes into `into`; `what` names the
  // memory in the words on stderr ("the flash").
  void loadImage(const char* name, std::uint8_t* into, std::size_t size, const std::string& what);
  bool replaceFile(const std::string& name, const void* data, std::size_t size);
  void complain(const std::string& text);

  std::filesystem::path folder_;
  Say say_;
  bool folderReady_ = false;
  bool complainedAboutWrite_ = false;
};

}  // namespace vboard
