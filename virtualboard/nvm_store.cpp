// The board's non-volatile memory on disk; see nvm_store.h.
#include "virtualboard/nvm_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "virtualboard/state_file.h"

namespace vboard {
namespace {

constexpr const char* kFlashFile = "flash.bin";
constexpr const char* kEepromFile = "eeprom.bin";
constexpr const char* kFuseFile = "fuses.txt";

// fuses.txt holds two short lines; anything longer than this is not one.
constexpr std::size_t kFuseFileLimit = 4096;

}  // namespace

NvmStore::NvmStore(std::filesystem::path folder, Say say)
    : folder_(std::move(folder)), say_(std::move(say)) {}

void NvmStore::complain(const std::string& text) {
  if (say_) {
    say_(text);
    return;
  }
  std::fprintf(stderr, "virtuelles Board: %s\n", text.c_str());
}

bool NvmStore::ensureFolder() {
  if (folderReady_) return true;
  std::string error;
  if (!MakePrivateFolder(folder_, &error)) {
    complain(error);
    return false;
  }
  folderReady_ = true;
  return true;
}

bool NvmStore::replaceFile(const std::string& name, const void* data, std::size_t size) {
  if (!ensureFolder()) return false;
  std::string error;
  if (ReplaceStateFile(folder_, name, data, size, &error)) return true;
  if (!complainedAboutWrite_) complain(error);
  complainedAboutWrite_ = true;
  return false;
}

std::string NvmStore::FuseText(std::uint8_t low, std::uint8_t high, std::uint8_t lock) {
  char text[64];
  std::snprintf(text, sizeof text, "low=0x%02X\nhigh=0x%02X\nlock=0x%02X\n", low, high, lock);
  return text;
}

bool NvmStore::ParseFuseText(const std::string& text, std::uint8_t* low, std::uint8_t* high,
                             std::uint8_t* lock) {
  std::uint8_t lockRead = kFactoryLock;
  bool haveLow = false;
  bool haveHigh = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (value.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(value.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > 0xFF || value[0] == '-' || value[0] == '+') return false;
    if (key == "low") {
      *low = static_cast<std::uint8_t>(v);
      haveLow = true;
    } else if (key == "high") {
      *high = static_cast<std::uint8_t>(v);
      haveHigh = true;
    } else if (key == "lock") {
      lockRead = static_cast<std::uint8_t>(v);
    }  // other keys: left for later boards, ignored here
  }
  if (!haveLow || !haveHigh) return false;
  *lock = lockRead;
  return true;
}

void NvmStore::loadImage(const char* name, std::uint8_t* into, std::size_t size,
                         const std::string& what) {
  using Outcome = StateFileRead::Outcome;
  const std::filesystem::path path = folder_ / name;
  const StateFileRead image = ReadStateFile(path, size);
  if (image.outcome == Outcome::kMissing) {
    replaceFile(name, into, size);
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

void NvmStore::load(TargetMemory& memory) {
  using Outcome = StateFileRead::Outcome;
  memory = TargetMemory{};
  const std::filesystem::path fusePath = folder_ / kFuseFile;
  // A device killed between writing a temp file and renaming it left it here.
  RemoveInterruptedWrites(folder_, {kFlashFile, kEepromFile, kFuseFile});

  loadImage(kFlashFile, memory.flash.data(), memory.flash.size(), "der Flash");
  loadImage(kEepromFile, memory.eeprom.data(), memory.eeprom.size(), "das EEPROM");

  const StateFileRead fuses = ReadStateFile(fusePath, kFuseFileLimit);
  std::uint8_t low = kFactoryFuseLow;
  std::uint8_t high = kFactoryFuseHigh;
  std::uint8_t lock = kFactoryLock;
  const char* factory =
      "; die Fuses lesen sich bis zum nächsten Schreiben wie ab Werk (low 0xE1, high 0x99, lock "
      "0xFF)";
  if (fuses.outcome == Outcome::kMissing) {
    saveFuses(memory);
  } else if (fuses.outcome == Outcome::kNotAFile || fuses.outcome == Outcome::kUnreadable) {
    complain(fusePath.string() + " " + fuses.problem + factory);
  } else if (fuses.outcome == Outcome::kTooLarge ||
             !ParseFuseText(fuses.bytes, &low, &high, &lock)) {
    complain(fusePath.string() + " ist keine Fuse-Datei" + factory);
  } else {
    memory.fuseLow = low;
    memory.fuseHigh = high;
    memory.lock = lock;
  }
}

void NvmStore::saveFlash(const TargetMemory& memory) {
  replaceFile(kFlashFile, memory.flash.data(), memory.flash.size());
}

void NvmStore::saveEeprom(const TargetMemory& memory) {
  replaceFile(kEepromFile, memory.eeprom.data(), memory.eeprom.size());
}

void NvmStore::saveFuses(const TargetMemory& memory) {
  const std::string text = FuseText(memory.fuseLow, memory.fuseHigh, memory.lock);
  replaceFile(kFuseFile, text.data(), text.size());
}

}  // namespace vboard
