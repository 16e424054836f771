// The board's non-volatile memory on disk; see nvm_store.h.
#include "virtualboard/nvm_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "base/shown_name.h"
#include "base/system_error.h"
#include "virtualboard/board_folder.h"
#include "virtualboard/state_file.h"

namespace vboard {
namespace {

// Keeps a board's flash, EEPROM and fuses in three files of one folder. load starts from factory
// values, decides whether the folder may be used at all, and overlays what the files hold; a
// missing file is written from those values. The save calls all go through replaceFile, which
// readies the folder and replaces one whole file. A failed save is reported once and kept until
// takeSaveFailure collects it.
constexpr const char* kFlashFile = "flash.bin";
constexpr const char* kEepromFile = "eeprom.bin";
constexpr const char* kFuseFile = "fuses.txt";

// fuses.txt holds two short lines; anything longer than this is not one.
constexpr std::size_t kFuseFileLimit = 4096;

}  // namespace

void SayOnStderr(const std::string& text) {
  // The line names the board's folder, which may hold any byte.
  std::fprintf(stderr, "virtuelles Board: %s\n", base::ShownName(text).c_str());
}

// Touches nothing on disk; the folder is first looked at by load or a save. An empty say sends
// messages to stderr.
NvmStore::NvmStore(std::filesystem::path folder, Say say)
    : folder_(std::move(folder)), say_(std::move(say)) {}

void NvmStore::complain(const std::string& text) {
  if (say_) {
    say_(text);
    return;
  }
  SayOnStderr(text);
}

// The flag belongs to the caller, so each kind of note has its own and loading again does not
// repeat it.
void NvmStore::noteOnce(bool* noted, const std::string& text) {
  if (*noted) return;
  *noted = true;
  complain(text);
}

// A refusal found by load is repeated for every save. Success is remembered, while a failed
// preparation is tried again at the next write.
bool NvmStore::ensureFolder(std::string* error) {
  if (refused_) {
    *error = *refused_;
    return false;
  }
  if (folderReady_) return true;
  folderReady_ = PrepareBoardFolder(folder_, error);
  return folderReady_;
}

// Hands the failure over and clears it. Until then replaceFile keeps quiet about further failed
// saves; afterwards the next one is reported again.
std::optional<std::string> NvmStore::takeSaveFailure() {
  return std::exchange(saveFailure_, std::nullopt);
}

// Returns true once the file is replaced. change is the German name of what was being saved, used
// to open the message; null marks a factory file written during load, whose failure is reported
// once and not kept for takeSaveFailure.
bool NvmStore::replaceFile(const std::string& name, const void* data, std::size_t size,
                           const char* change) {
  std::string error;
  int systemError = 0;
  if (ensureFolder(&error) && ReplaceStateFile(folder_, name, data, size, &error, &systemError)) {
    return true;
  }
  if (change == nullptr) {
    // A factory file at load: the board goes on from memory.
    if (!complainedAboutWrite_) complain(error);
    complainedAboutWrite_ = true;
    return false;
  }
  // What the target changed lasts only as long as this board: the one who
  // changed it must hear that, with the folder and the system's reason.
  if (saveFailure_) return false;
  std::string line = std::string(change) + " nicht gespeichert: ";
  // Still 0 if ensureFolder failed, since the write was then never tried; error holds the reason
  // in that case.
  if (systemError != 0) {
    line += name + " in " + folder_.string() + " lässt sich nicht schreiben (" +
            base::SystemErrorText(systemError) + ")";
  } else {
    line += error;
  }
  complain(line);
  saveFailure_ = line;
  return false;
}

// Writes the form ParseFuseText reads, for example low=0xE1, high=0x99 and lock=0xFF on a line
// each. That is 29 characters, well inside the buffer.
std::string NvmStore::FuseText(std::uint8_t low, std::uint8_t high, std::uint8_t lock) {
  char text[64];
  std::snprintf(text, sizeof text, "low=0x%02X\nhigh=0x%02X\nlock=0x%02X\n", low, high, lock);
  return text;
}

// low and high are required, lock falls back to its factory value. On false, *low and *high may
// already be overwritten while *lock is untouched, so pass locals as loadFuses does.
bool NvmStore::ParseFuseText(const std::string& text, std::uint8_t* low, std::uint8_t* high,
                             std::uint8_t* lock, std::vector<std::string>* repeated) {
  std::uint8_t lockRead = kFactoryLock;
  bool haveLow = false;
  bool haveHigh = false;
  bool haveLock = false;
  std::vector<std::string> twice;
  // A key given again overrides the line before, as the last word of a
  // hand-edited file is what its editor meant.
  const auto seen = [&twice](bool* had, const char* key) {
    // A key given three times is still listed once.
    if (*had && std::find(twice.begin(), twice.end(), key) == twice.end()) twice.push_back(key);
    *had = true;
  };
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Accepts files saved with Windows line ends, whose carriage return would otherwise fail the
    // number check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (value.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts hex, octal and decimal: 0x99, 0231 and 153 are the same value.
    const unsigned long v = std::strtoul(value.c_str(), &end, 0);
    // Rejects overflow, trailing characters as in 12x, and anything above one byte. Signs are
    // refused because strtoul would wrap a negative number round instead of failing. This applies
    // to unknown keys too: their values must also be numbers.
    if (errno != 0 || *end != '\0' || v > 0xFF || value[0] == '-' || value[0] == '+') return false;
    if (key == "low") {
      *low = static_cast<std::uint8_t>(v);
      seen(&haveLow, "low");
    } else if (key == "high") {
      *high = static_cast<std::uint8_t>(v);
      seen(&haveHigh, "high");
    } else if (key == "lock") {
      lockRead = static_cast<std::uint8_t>(v);
      seen(&haveLock, "lock");
    }  // other keys: left for later boards, ignored here
  }
  if (!haveLow || !haveHigh) return false;
  *lock = lockRead;
  if (repeated != nullptr) *repeated = std::move(twice);
  return true;
}

// into must already hold the erased image, since every failure leaves it as it is. A file of the
// wrong size is not used even in part, and stays on disk until the next save replaces it.
void NvmStore::loadImage(const char* name, std::uint8_t* into, std::size_t size,
                         const std::string& what) {
  using Outcome = StateFileRead::Outcome;
  const std::filesystem::path path = folder_ / name;
  const StateFileRead image = ReadStateFile(path, size);
  if (image.outcome == Outcome::kMissing) {
    replaceFile(name, into, size, nullptr);
  } else if (image.outcome == Outcome::kNotAFile || image.outcome == Outcome::kUnreadable) {
    complain(path.string() + " " + image.problem + "; " + what + " liest sich als gelöscht");
  } else if (image.size != size) {
    complain(path.string() + " hat " + std::to_string(image.size) + " Bytes statt " +
             std::to_string(size) + "; " + what +
             " liest sich bis zum nächsten Schreiben als gelöscht");
  } else {
    std::memcpy(into, image.bytes.data(), size);
  }
}

// Expects factory values in memory and changes them only after the whole file has parsed, so a bad
// file can't leave a mix of old and new fuses.
void NvmStore::loadFuses(TargetMemory& memory) {
  using Outcome = StateFileRead::Outcome;
  const std::filesystem::path fusePath = folder_ / kFuseFile;
  const StateFileRead fuses = ReadStateFile(fusePath, kFuseFileLimit);
  std::uint8_t low = kFactoryFuseLow;
  std::uint8_t high = kFactoryFuseHigh;
  std::uint8_t lock = kFactoryLock;
  std::vector<std::string> repeated;
  // These values are spelled out in the text, so it has to change along with the kFactory
  // constants.
  const char* factory =
      "; die Fuses lesen sich bis zum nächsten Schreiben wie ab Werk (low 0xE1, high 0x99, lock "
      "0xFF)";
  if (fuses.outcome == Outcome::kMissing) {
    const std::string text = FuseText(memory.fuseLow, memory.fuseHigh, memory.lock);
    replaceFile(kFuseFile, text.data(), text.size(), nullptr);
    return;
  }
  if (fuses.outcome == Outcome::kNotAFile || fuses.outcome == Outcome::kUnreadable) {
    complain(fusePath.string() + " " + fuses.problem + factory);
    return;
  }
  // The size test comes first, so only a file within the limit is parsed.
  if (fuses.outcome == Outcome::kTooLarge ||
      !ParseFuseText(fuses.bytes, &low, &high, &lock, &repeated)) {
    complain(fusePath.string() + " ist keine Fuse-Datei" + factory);
    return;
  }
  memory.fuseLow = low;
  memory.fuseHigh = high;
  memory.lock = lock;
  if (!repeated.empty()) {
    std::string keys;
    for (const std::string& key : repeated) keys += (keys.empty() ? "" : ", ") + key;
    noteOnce(&notedRepeats_, fusePath.string() + " nennt " + keys +
                                 " mehr als einmal; es gilt jeweils die letzte Zeile");
  }
  // A programmed fuse bit reads 0. 0x99 has bit 5 clear and passes; 0xB9 has it set and brings the
  // note, but is loaded as it stands.
  if ((high & kFuseHighSpien) != 0) {
    char value[8];
    std::snprintf(value, sizeof value, "0x%02X", high);
    noteOnce(&notedSpien_, fusePath.string() + " lässt SPIEN unprogrammiert (high=" + value +
                               ", Bit 5 gesetzt): der Chip hört nicht auf serielle "
                               "Programmierung, bis das Bit in der Datei 0 ist");
  }
}

void NvmStore::load(TargetMemory& memory) {
  // The loaders below rely on this reset: whatever they can't read keeps these values.
  memory = TargetMemory{};
  // A folder another user could have filled is not read at all; a change
  // the target makes then fails with the reason.
  refused_ = BoardFolderRefusal(folder_);
  // Memory stays at factory values, and ensureFolder gives the reason when something is saved.
  if (refused_) return;
  // A device killed between writing a temp file and renaming it left it here.
  RemoveInterruptedWrites(folder_, {kFlashFile, kEepromFile, kFuseFile});

  loadImage(kFlashFile, memory.flash.data(), memory.flash.size(), "der Flash");
  loadImage(kEepromFile, memory.eeprom.data(), memory.eeprom.size(), "das EEPROM");
  loadFuses(memory);
}

void NvmStore::saveFlash(const TargetMemory& memory) {
  replaceFile(kFlashFile, memory.flash.data(), memory.flash.size(), "Flash");
}

void NvmStore::saveEeprom(const TargetMemory& memory) {
  replaceFile(kEepromFile, memory.eeprom.data(), memory.eeprom.size(), "EEPROM");
}

// Writes all three values even if one changed; other keys and repeated lines in the old file are
// lost.
void NvmStore::saveFuses(const TargetMemory& memory) {
  const std::string text = FuseText(memory.fuseLow, memory.fuseHigh, memory.lock);
  replaceFile(kFuseFile, text.data(), text.size(), "Fuses und Lock-Bits");
}

}  // namespace vboard
