// Keeps the target's flash, EEPROM, fuses and lock bits in a folder, so they
// survive restarts the way a chip's do: "flash.bin" holds the 32,768 flash
// bytes raw, "eeprom.bin" the 1,024 EEPROM bytes raw, and "fuses.txt" three
// lines, "low=0xE1", "high=0x99" and "lock=0xFF". A fuse file without the
// lock line (one written before the board kept lock bits) reads as unlocked.
//
// Missing files are created with factory contents. A file that is corrupt or
// of the wrong size, or a name that stands for a symlink, folder, FIFO or
// device, is read as factory contents, with a word on stderr; it is left as it
// is until the target next writes that memory. Nothing larger than the format
// holds is read, and no symlink is followed. A fuse file that gives a key
// twice is noted once and its last line counts; one whose high fuse leaves
// SPIEN unprogrammed is noted too, since the chip then ignores serial
// programming. Every save writes a temporary file beside the real one, syncs
// it and renames it over, so a crash or a full disk leaves either the old
// image or the new one, never half of one; a symlink at the name is replaced,
// not followed. Temp files a killed device left are removed at load. The
// folder is made with mode 0700 (it is the user's state, nobody else's); one
// board_folder.h refuses is neither read nor written.
//
// When the folder cannot be made or written the board goes on from memory. At
// load that is said on stderr once; a board without a disk is still a board.
// A change of the flash, EEPROM, fuses or lock bits that cannot be stored is
// said each time (one line, naming the folder and the system's reason) and
// kept for takeSaveFailure(), so that the program that made the change learns
// that it did not last.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "virtualboard/target_memory.h"

namespace vboard {

class NvmStore {
 public:
  // What the store says about its files goes to `say`; without one, to
  // stderr as "virtuelles Board: ...".
  using Say = std::function<void(const std::string&)>;
  explicit NvmStore(std::filesystem::path folder, Say say = {});

  const std::filesystem::path& folder() const { return folder_; }
  void load(TargetMemory& memory);
  void saveFlash(const TargetMemory& memory);
  void saveEeprom(const TargetMemory& memory);
  void saveFuses(const TargetMemory& memory);  // and the lock bits

  // The line that said why a change was not stored, once: empty when every
  // change since the last call was stored. While one waits to be taken,
  // further failures are not said again.
  std::optional<std::string> takeSaveFailure();

  // The text form of fuses.txt, and its reader (false: not a fuse file).
  // `repeated`, when given, gets the keys that appear more than once.
  static std::string FuseText(std::uint8_t low, std::uint8_t high, std::uint8_t lock);
  static bool ParseFuseText(const std::string& text, std::uint8_t* low, std::uint8_t* high,
                            std::uint8_t* lock, std::vector<std::string>* repeated = nullptr);

 private:
  bool ensureFolder(std::string* error);
  // Reads a raw image of exactly `size` bytes into `into`; `what` names the
  // memory in the words on stderr ("the flash").
  void loadImage(const char* name, std::uint8_t* into, std::size_t size, const std::string& what);
  void loadFuses(TargetMemory& memory);
  // `change` names what the target changed ("Flash"); nullptr for the
  // factory file a load creates.
  bool replaceFile(const std::string& name, const void* data, std::size_t size, const char* change);
  void complain(const std::string& text);
  void noteOnce(bool* noted, const std::string& text);

  std::filesystem::path folder_;
  Say say_;
  bool folderReady_ = false;
  std::optional<std::string> refused_;  // why the folder is not used, as of the last load
  std::optional<std::string> saveFailure_;
  bool complainedAboutWrite_ = false;
  bool notedRepeats_ = false;
  bool notedSpien_ = false;
};

// What the board says outside a store: "virtuelles Board: <text>" on stderr.
void SayOnStderr(const std::string& text);

}  // namespace vboard
