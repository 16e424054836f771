// The board's flash.bin and fuses.txt under libFuzzer, through real files:
// any bytes in either, or a folder, FIFO or symlink at either name. Loading
// never blocks, follows no symlink, and takes a flash only of exactly 32,768
// bytes and fuses only from a fuse file; a save then makes both names regular
// files that load back to the same memory (noting nothing but a SPIEN left
// unprogrammed), leaves a symlink's target alone, and leaves no temp file
// behind.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz/support/fuzz_files.h"
#include "virtualboard/nvm_store.h"

namespace {

namespace fs = std::filesystem;

using fuzz_support::Bytes;
using fuzz_support::Check;
using fuzz_support::Put;

const fs::path& Folder() {
  static const fuzz_support::OwnFolder folder("fuzz-board-state");
  return folder.path();
}

// Makes `name` the kind the input picks, holding `bytes` where it holds any.
void Make(const char* name, int kind, const std::string& bytes) {
  const fs::path path = Folder() / name;
  switch (kind) {
    case 0:
      Put(path, bytes);
      break;
    case 1:
      Check(::mkfifo(path.c_str(), 0600) == 0);
      break;
    case 2:
      fs::create_directory(path);
      break;
    case 3:
      Put(Folder() / (std::string("target-") + name), bytes);
      fs::create_symlink(Folder() / (std::string("target-") + name), path);
      break;
    default:
      break;  // missing
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  for (auto it = fs::directory_iterator(Folder()); it != fs::directory_iterator(); ++it)
    fs::remove_all(it->path());

  // Byte 0 picks the kinds, byte 1 where the rest splits: the flash's part
  // is stretched to 32,768 bytes when byte 0 asks for it.
  const int flashKind = data[0] % 5;
  const int fuseKind = (data[0] / 5) % 5;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = std::min<std::size_t>(rest.size(), data[1] * 4u);
  std::string flashBytes = rest.substr(0, split);
  if (data[0] & 0x80) flashBytes.resize(32768, '\xA5');
  const std::string fuseBytes = rest.substr(split);
  Make("flash.bin", flashKind, flashBytes);
  Make("fuses.txt", fuseKind, fuseBytes);
  Put(Folder() / ".flash.bin.Zz9Yy8", "left by a killed save");

  vboard::NvmStore store(Folder(), [](const std::string&) {});
  vboard::TargetMemory memory;
  store.load(memory);
  Check(!fs::exists(Folder() / ".flash.bin.Zz9Yy8"));

  const bool flashRead = flashKind == 0 && flashBytes.size() == 32768;
  if (flashRead) {
    Check(std::memcmp(memory.flash.data(), flashBytes.data(), memory.flash.size()) == 0);
  } else {
    Check(std::all_of(memory.flash.begin(), memory.flash.end(),
                      [](std::uint8_t b) { return b == 0xFF; }));
  }
  std::uint8_t low = vboard::kFactoryFuseLow;
  std::uint8_t high = vboard::kFactoryFuseHigh;
  std::uint8_t lock = vboard::kFactoryLock;
  if (fuseKind == 0 && fuseBytes.size() <= 4096 &&
      vboard::NvmStore::ParseFuseText(fuseBytes, &low, &high, &lock)) {
    Check(memory.fuseLow == low && memory.fuseHigh == high && memory.lock == lock);
  } else {
    Check(memory.fuseLow == vboard::kFactoryFuseLow && memory.fuseHigh == vboard::kFactoryFuseHigh);
  }

  // The target writes both memories.
  memory.flash[0] ^= 0x5A;
  memory.fuseHigh ^= 0x01;
  store.saveFlash(memory);
  store.saveFuses(memory);
  if (flashKind == 3) Check(Bytes(Folder() / "target-flash.bin") == flashBytes);
  if (fuseKind == 3) Check(Bytes(Folder() / "target-fuses.txt") == fuseBytes);
  if (flashKind != 2 && fuseKind != 2) {
    Check(fs::is_regular_file(fs::symlink_status(Folder() / "flash.bin")));
    Check(fs::is_regular_file(fs::symlink_status(Folder() / "fuses.txt")));
    vboard::TargetMemory again;
    const bool spienOff = (memory.fuseHigh & vboard::kFuseHighSpien) != 0;
    vboard::NvmStore(Folder(), [spienOff](const std::string& said) {
      Check(spienOff && said.find("SPIEN") != std::string::npos);
    }).load(again);
    Check(again.flash == memory.flash);
    Check(again.fuseLow == memory.fuseLow && again.fuseHigh == memory.fuseHigh);
  }
  for (auto it = fs::directory_iterator(Folder()); it != fs::directory_iterator(); ++it)
    Check(it->path().filename().string().front() != '.');
  return 0;
}
