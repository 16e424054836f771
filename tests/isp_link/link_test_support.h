// Shared pieces of the link tests: a private folder for a virtual board's
// flash and fuses, a programmer with a recorder as the window, a scripted chip for
// the answers the virtual board cannot be made to give, and decoding of the
// pin streams back into the bytes the target was sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "tests/support/programmer_session.h"
#include "tests/support/temp_folder.h"
#include "virtualboard/virtual_board.h"

namespace isp_test {

using TempFolder = test_support::TempFolder;

// A programmer over the chosen driver with a recorder as the window;
// plug() puts a board or a scripted chip behind the link.
using LinkSession = test_support::ProgrammerSession;

// A chip whose synchronous read-back is scripted: each exchange answers the
// next byte of `answers` (MISO at the eight sampled positions), with every
// ignored position showing the opposite of the neighbouring bit so that a
// decoder reading the wrong positions gets a wrong byte. Bytes sent in
// synchronous mode are decoded from MOSI and kept in `sent`.
class ScriptedChip : public ftdi::FtdiDriver {
 public:
  struct Call {
    std::string name;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
  };

  std::deque<int> answers;        // -1: the chip delivers no samples for that exchange
  std::uint32_t shortReadTo = 0;  // when > 0, every read delivers at most this many
  int ignoredFill = -1;           // when >= 0, every ignored sample holds this value
  std::vector<Call> calls;
  std::vector<std::uint8_t> sent;
  std::vector<std::vector<std::uint8_t>> writes;

  ftdi::FtStatus open(int index, ftdi::FtHandle* handle) override;
  ftdi::FtStatus close(ftdi::FtHandle handle) override;
  ftdi::FtStatus setBitMode(ftdi::FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
  ftdi::FtStatus setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) override;
  ftdi::FtStatus write(ftdi::FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                       std::uint32_t* written) override;
  ftdi::FtStatus read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                      std::uint32_t* got) override;

 private:
  int token_ = 0;
  bool open_ = false;
  std::uint8_t mode_ = 0;
  std::vector<std::uint8_t> pending_;
};

// The 25 read-back samples an exchange would see from a target answering `value`.
// With `ignoredFill` >= 0 the 17 ignored samples all hold that value instead.
std::vector<std::uint8_t> SamplesAnswering(std::uint8_t value, int ignoredFill = -1);

// The bytes carried by MOSI in a stream of 25-byte exchanges (data bytes at
// positions 1 + 3i of each exchange).
std::uint8_t ByteFromExchangeStream(const std::uint8_t* stream);

// The single-state writes (asynchronous mode, one byte per transfer) among
// the chip calls of a virtual board, in order.
std::vector<std::uint8_t> SingleStateWrites(const vboard::VirtualBoard& board);

// Flattens the board's decoded instructions into the byte sequence.
std::vector<std::uint8_t> InstructionBytes(const vboard::VirtualBoard& board);

}  // namespace isp_test
