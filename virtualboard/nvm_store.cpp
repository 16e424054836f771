// The board's non-volatile memory on disk; see nvm_store.h.
#include "virtualboard/nvm_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace vboard {
namespace {

constexpr const char* kFlashFile = "flash.bin";
constexpr const char* kFuseFile = "fuses.txt";

bool ReadWholeFile(const std::filesystem::path& path, std::string* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

NvmStore::NvmStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

void NvmStore::complain(const std::string& text) {
  std::fprintf(stderr, "virtual board: %s\n", text.c_str());
}

bool NvmStore::ensureFolder() {
  if (folderReady_) return true;
  // Made one level at a time so that every folder this creates gets 0700;
  // folders that already exist keep the mode their owner gave them.
  std::filesystem::path partial;
  for (const auto& part : folder_) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      complain("cannot create " + partial.string() + ": " + std::strerror(errno));
      return false;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_, ec)) {
    complain(folder_.string() + " is not a folder");
    return false;
  }
  folderReady_ = true;
  return true;
}

bool NvmStore::replaceFile(const std::string& name, const void* data, std::size_t size) {
  if (!ensureFolder()) return false;
  const std::filesystem::path target = folder_ / name;
  std::string temp = (folder_ / ("." + name + ".XXXXXX")).string();
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) {
    if (!complainedAboutWrite_)
      complain("cannot write in " + folder_.string() + ": " + std::strerror(errno));
    complainedAboutWrite_ = true;
    return false;
  }
  const bool wrote = WriteAll(fd, data, size);
  const bool closed = ::close(fd) == 0;
  if (!wrote || !closed || ::rename(templ.data(), target.c_str()) != 0) {
    if (!complainedAboutWrite_)
      complain("cannot write " + target.string() + ": " + std::strerror(errno));
    complainedAboutWrite_ = true;
    ::unlink(templ.data());
    return false;
  }
  return true;
}

std::string NvmStore::FuseText(std::uint8_t low, std::uint8_t high) {
  char text[64];
  std::snprintf(text, sizeof text, "low=0x%02X\nhigh=0x%02X\n", low, high);
  return text;
}

bool NvmStore::ParseFuseText(const std::string& text, std::uint8_t* low, std::uint8_t* high) {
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
    }  // other keys: left for later boards, ignored here
  }
  return haveLow && haveHigh;
}

void NvmStore::load(TargetMemory& memory) {
  memory = TargetMemory{};
  const std::filesystem::path flashPath = folder_ / kFlashFile;
  const std::filesystem::path fusePath = folder_ / kFuseFile;
  std::error_code ec;

  if (!std::filesystem::exists(flashPath, ec)) {
    saveFlash(memory);
  } else {
    std::string contents;
    if (!ReadWholeFile(flashPath, &contents)) {
      complain("cannot read " + flashPath.string() + "; the flash reads as erased");
    } else if (contents.size() != memory.flash.size()) {
      complain(flashPath.string() + " holds " + std::to_string(contents.size()) + " bytes, not " +
               std::to_string(memory.flash.size()) +
               "; the flash reads as erased until it is written");
    } else {
      std::memcpy(memory.flash.data(), contents.data(), memory.flash.size());
    }
  }

  if (!std::filesystem::exists(fusePath, ec)) {
    saveFuses(memory);
  } else {
    std::string contents;
    std::uint8_t low = kFactoryFuseLow;
    std::uint8_t high = kFactoryFuseHigh;
    if (!ReadWholeFile(fusePath, &contents) || !ParseFuseText(contents, &low, &high)) {
      complain(fusePath.string() +
               " is not a fuse file; the fuses read as factory (low 0xE1, high 0x99) until "
               "they are written");
    } else {
      memory.fuseLow = low;
      memory.fuseHigh = high;
    }
  }
}

void NvmStore::saveFlash(const TargetMemory& memory) {
  replaceFile(kFlashFile, memory.flash.data(), memory.flash.size());
}

void NvmStore::saveFuses(const TargetMemory& memory) {
  const std::string text = FuseText(memory.fuseLow, memory.fuseHigh);
  replaceFile(kFuseFile, text.data(), text.size());
}

}  // namespace vboard
