// A tiny host for the board tests: builds the pin streams a programmer
// would (three pin bytes per bit: data with SCK low, SCK high, SCK low, MSB
// first), sends them through the FTDI driver interface and decodes MISO from
// the read-back at positions 3 + 3i. A hand-stepped wall clock keeps every
// timing decision independent of the machine's speed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "virtualboard/virtual_board.h"

namespace vboard::test {

inline constexpr std::uint8_t kMosi = 0x80;
inline constexpr std::uint8_t kSck = 0x40;
inline constexpr std::uint8_t kMiso = 0x20;
inline constexpr std::uint8_t kReset = 0x08;

using TempFolder = test_support::TempFolder;

struct ManualClock {
  std::int64_t nanos = 1'000'000'000;
  void advanceMs(double ms) { nanos += static_cast<std::int64_t>(ms * 1e6); }
};

// Appends the 24 pin bytes of one byte to `stream`, RESET low.
inline void AppendByte(std::vector<std::uint8_t>& stream, std::uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) {
    const std::uint8_t data = (value >> bit) & 1 ? kMosi : 0;
    stream.push_back(data);
    stream.push_back(data | kSck);
    stream.push_back(data);
  }
}

class BoardHost {
 public:
  explicit BoardHost(VirtualBoard& board) : board_(board), driver_(board.driver()) {
    board_.setWallClock([this] { return clock.nanos; });
  }

  // One open..close transfer; returns the read-back in synchronous mode.
  std::vector<std::uint8_t> transfer(std::uint8_t mode, std::uint32_t rate,
                                     const std::vector<std::uint8_t>& bytes) {
    ftdi::FtHandle h = nullptr;
    EXPECT_EQ(driver_.open(0, &h), ftdi::FT_OK);
    EXPECT_EQ(driver_.setBitMode(h, 0xC8, mode), ftdi::FT_OK);
    EXPECT_EQ(driver_.setBaudRate(h, rate), ftdi::FT_OK);
    std::uint32_t written = 0;
    EXPECT_EQ(driver_.write(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written),
              ftdi::FT_OK);
    EXPECT_EQ(written, bytes.size());
    std::vector<std::uint8_t> back(bytes.size());
    std::uint32_t got = 0;
    if (mode == ftdi::kBitModeSyncBang) {
      EXPECT_EQ(driver_.read(h, back.data(), static_cast<std::uint32_t>(back.size()), &got),
                ftdi::FT_OK);
    }
    back.resize(got);
    EXPECT_EQ(driver_.close(h), ftdi::FT_OK);
    return back;
  }

  void drive(std::uint8_t pins) { transfer(ftdi::kBitModeAsyncBang, 9600, {pins}); }

  void release() {
    ftdi::FtHandle h = nullptr;
    EXPECT_EQ(driver_.open(0, &h), ftdi::FT_OK);
    EXPECT_EQ(driver_.setBitMode(h, 0xC8, ftdi::kBitModeReset), ftdi::FT_OK);
    EXPECT_EQ(driver_.close(h), ftdi::FT_OK);
  }

  // One byte in the synchronous profile: an all-low byte, then 24 bit bytes;
  // the answer's bit i is MISO at read-back position 3 + 3i.
  std::uint8_t exchange(std::uint8_t value, std::uint32_t rate = 9600) {
    std::vector<std::uint8_t> stream{0x00};
    AppendByte(stream, value);
    const std::vector<std::uint8_t> back = transfer(ftdi::kBitModeSyncBang, rate, stream);
    std::uint8_t answer = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t at = 3 + 3 * static_cast<std::size_t>(i);
      answer =
          static_cast<std::uint8_t>(answer << 1 | (at < back.size() && (back[at] & kMiso) ? 1 : 0));
    }
    return answer;
  }

  std::array<std::uint8_t, 4> instruction(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                          std::uint8_t d) {
    return {exchange(a), exchange(b), exchange(c), exchange(d)};
  }

  // SCK low, a positive pulse on RESET, RESET low, then `waitMs`.
  void resetPulse(double waitMs = 25) {
    drive(kMosi);
    drive(kMosi | kReset);
    drive(kMosi);
    clock.advanceMs(waitMs);
  }

  // Reset pulse and Programming Enable; true when the target echoed 0x53.
  bool enterProgramming() {
    resetPulse();
    const bool echoed = instruction(0xAC, 0x53, 0x00, 0x00)[2] == 0x53;
    clock.advanceMs(10);
    return echoed;
  }

  // One page as the flash upload queues it: 64 x (Load low, Load high), then
  // Write Program Memory Page, in one asynchronous write.
  void writePage(int page, const std::array<std::uint8_t, 128>& data, std::uint32_t rate = 38400) {
    std::vector<std::uint8_t> stream;
    for (int w = 0; w < 64; ++w) {
      for (std::uint8_t b :
           {std::uint8_t{0x40}, std::uint8_t{0x00}, static_cast<std::uint8_t>(w), data[2 * w]}) {
        AppendByte(stream, b);
      }
      for (std::uint8_t b : {std::uint8_t{0x48}, std::uint8_t{0x00}, static_cast<std::uint8_t>(w),
                             data[2 * w + 1]}) {
        AppendByte(stream, b);
      }
    }
    for (std::uint8_t b : {std::uint8_t{0x4C}, static_cast<std::uint8_t>(page / 4),
                           static_cast<std::uint8_t>((page % 4) * 64), std::uint8_t{0x00}}) {
      AppendByte(stream, b);
    }
    transfer(ftdi::kBitModeAsyncBang, rate, stream);
  }

  std::uint8_t readFlashByte(int address) {
    const int word = address / 2;
    return instruction(address % 2 ? 0x28 : 0x20, static_cast<std::uint8_t>(word >> 8),
                       static_cast<std::uint8_t>(word & 0xFF), 0x00)[3];
  }

  ManualClock clock;

 private:
  VirtualBoard& board_;
  ftdi::FtdiDriver& driver_;
};

}  // namespace vboard::test
