// What the virtual board remembers for tests and for the device process's
// log: every driver call, every byte put on the pins, every instruction the
// target framed, and every timing or protocol rule a host broke.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vboard {

// One call that reached the chip, as the driver saw it.
struct ChipCall {
  std::string name;     // "open", "close", "setBitMode", "setBaudRate", "write", "read"
  std::uint32_t a = 0;  // mask / rate / byte count (open: the device index)
  std::uint32_t b = 0;  // mode
  int status = 0;
  std::uint32_t transferred = 0;  // write / read: bytes the call moved
};

// One byte put on the pins.
struct PinWrite {
  std::uint8_t value;
  std::uint8_t mode;  // bit mode in force
  std::uint32_t rate;
};

// A four-byte instruction as the target decoded it.
struct Instruction {
  std::array<std::uint8_t, 4> bytes;
  bool ignoredBusy = false;  // arrived while the target was busy
};

struct BoardRecords {
  bool enabled = true;  // the device process may switch recording off for long runs
  std::vector<ChipCall> calls;
  std::vector<PinWrite> pinWrites;
  std::vector<Instruction> instructions;
  std::vector<std::string> violations;

  void clear() {
    calls.clear();
    pinWrites.clear();
    instructions.clear();
    violations.clear();
  }
  // Violations are kept even with recording off: they are the board's
  // complaints, and there are few of them unless a host is badly broken.
  void violation(std::string text) {
    if (violations.size() < kMaxViolations) violations.push_back(std::move(text));
  }
  static constexpr std::size_t kMaxViolations = 10000;
};

}  // namespace vboard
