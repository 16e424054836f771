// Drives the virtual board with arbitrary call scripts (any handle, mode,
// mask, rate, length, and any time between calls) and parses arbitrary
// fuses.txt texts. Whatever a host or a damaged file does, the board must
// not crash, must not report more bytes than asked for, and must keep its
// read-back FIFO within the chip's 256 bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "virtualboard/nvm_store.h"
#include "virtualboard/virtual_board.h"

namespace {

struct Script {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool done() const { return at >= size; }
  std::uint8_t next() { return at < size ? data[at++] : 0; }
};

// A folder per run, so that every run starts from a factory-fresh board and
// nothing is left behind however the fuzzer ends.
class RunFolder {
 public:
  RunFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "fuzz-vboard-XXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~RunFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void RunScript(Script& s) {
  const std::uint8_t faults = s.next();
  vboard::BoardFaults f;
  f.noBoard = (faults & 0x01) != 0;
  f.silentTarget = (faults & 0x02) != 0;
  f.unplugAfterTransfers = (faults & 0x04) != 0 ? (faults >> 4) : -1;
  RunFolder folder;
  vboard::VirtualBoard board(folder.path(), f);
  std::int64_t now = 1'000'000'000;
  board.setWallClock([&now] { return now; });
  ftdi::FtdiDriver& d = board.driver();

  ftdi::FtHandle open = nullptr;
  ftdi::FtHandle stale = nullptr;
  std::uint8_t buffer[512] = {};
  while (!s.done()) {
    const std::uint8_t op = s.next();
    const std::uint8_t which = op >> 6;
    const ftdi::FtHandle h = which == 0 ? open : which == 1 ? stale : which == 2 ? nullptr : open;
    std::uint32_t n = 0;
    switch (op & 0x07) {
      case 0: {
        ftdi::FtHandle got = nullptr;
        if (d.open(s.next() & 1, &got) == ftdi::FT_OK) {
          Check(got != nullptr);
          open = got;
        }
        break;
      }
      case 1:
        if (d.close(h) == ftdi::FT_OK) {
          stale = h;
          if (h == open) open = nullptr;
        }
        break;
      case 2: {
        const std::uint8_t mask = s.next();
        const std::uint8_t mode = s.next() % 6;
        d.setBitMode(h, mask, mode);
        break;
      }
      case 3: {
        std::uint32_t rate = s.next();
        rate = rate << 8 | s.next();
        rate = rate << 8 | s.next();
        d.setBaudRate(h, rate);
        break;
      }
      case 4: {
        const std::uint32_t count = static_cast<std::uint32_t>(s.next()) * 2;
        for (std::uint32_t i = 0; i < count; ++i) buffer[i] = s.next();
        d.write(h, buffer, count, &n);
        Check(n <= count);
        break;
      }
      case 5: {
        const std::uint32_t count = s.next();
        d.read(h, buffer, count, &n);
        Check(n <= count);
        break;
      }
      case 6:
        now += static_cast<std::int64_t>(s.next()) * 250'000;  // up to 64 ms
        break;
      default:
        board.clearRecords();
        break;
    }
    Check(board.calls().size() < 100000);
  }
  (void)board.targetRunning();
  (void)board.pinState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] == 'F') {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    std::uint8_t lock = 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (vboard::NvmStore::ParseFuseText(text, &low, &high, &lock)) {
      std::uint8_t low2 = 0;
      std::uint8_t high2 = 0;
      std::uint8_t lock2 = 0;
      Check(vboard::NvmStore::ParseFuseText(vboard::NvmStore::FuseText(low, high, lock), &low2,
                                            &high2, &lock2));
      Check(low2 == low && high2 == high && lock2 == lock);
    }
    return 0;
  }
  Script script{data + 1, size - 1};
  RunScript(script);
  return 0;
}
