/*
 * Builds the samples of one 25-byte exchange, decodes recorded pin streams, and plays a scripted
 * FTDI chip. A 25-byte write in synchronous mode stores the byte it carried, takes the next
 * scripted answer and leaves that answer's samples pending; the next read hands them out and
 * empties them. open() has to come first, because the other driver calls check the open flag and
 * the handle. Calls are logged before that check, so refused ones appear in the log too.
 */
#include "tests/isp_link/link_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "isp/isp_link.h"

namespace isp_test {

std::vector<std::uint8_t> SamplesAnswering(std::uint8_t value, int ignoredFill) {
  std::vector<std::uint8_t> samples(25, 0);
  for (int bit = 0; bit < 8; ++bit) {
    bool set = (value >> (7 - bit)) & 1;
    // Most significant bit first, at 3, 6 and so on up to 24, the last sample. For 0x80, sample 3
    // is 0x20, while its neighbours 2 and 1 are 0xC8 and 0x17, with bit 5 clear.
    int at = 3 + 3 * bit;
    samples[static_cast<std::size_t>(at)] = set ? 0x20 : 0x00;
    // The neighbours carry the opposite level on MISO, plus noise on the
    // lines the link drives itself.
    samples[static_cast<std::size_t>(at - 1)] =
        static_cast<std::uint8_t>((set ? 0x00 : 0x20) | 0xC8);
    samples[static_cast<std::size_t>(at - 2)] =
        static_cast<std::uint8_t>((set ? 0x00 : 0x20) | 0x17);
  }
  samples[0] = 0xFF;
  if (ignoredFill >= 0) {
    for (std::size_t k = 0; k < samples.size(); ++k) {
      // Index 0 divides by 3 but carries no bit, hence its own test.
      if (k % 3 != 0 || k == 0) samples[k] = static_cast<std::uint8_t>(ignoredFill);
    }
  }
  return samples;
}

std::uint8_t ByteFromExchangeStream(const std::uint8_t* stream) {
  std::uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    value = static_cast<std::uint8_t>(value << 1);
    if (stream[1 + 3 * bit] & 0x80) value |= 1;
  }
  return value;
}

std::vector<std::uint8_t> SingleStateWrites(const vboard::VirtualBoard& board) {
  std::vector<std::uint8_t> states;
  for (const vboard::PinWrite& write : board.pinWrites()) {
    if (write.mode == ftdi::kBitModeAsyncBang) states.push_back(write.value);
  }
  return states;
}

std::vector<std::uint8_t> InstructionBytes(const vboard::VirtualBoard& board) {
  std::vector<std::uint8_t> bytes;
  for (const vboard::Instruction& instruction : board.instructions()) {
    bytes.insert(bytes.end(), instruction.bytes.begin(), instruction.bytes.end());
  }
  return bytes;
}

// --- ScriptedChip ---

ftdi::FtStatus ScriptedChip::open(int index, ftdi::FtHandle* handle) {
  calls.push_back({"open", static_cast<std::uint32_t>(index), 0});
  open_ = true;
  *handle = &token_;
  return ftdi::FT_OK;
}

ftdi::FtStatus ScriptedChip::close(ftdi::FtHandle handle) {
  calls.push_back({"close", 0, 0});
  if (!open_ || handle != &token_) return ftdi::FT_INVALID_HANDLE;
  open_ = false;
  return ftdi::FT_OK;
}

ftdi::FtStatus ScriptedChip::setBitMode(ftdi::FtHandle handle, std::uint8_t mask,
                                        std::uint8_t mode) {
  calls.push_back({"setBitMode", mask, mode});
  if (!open_ || handle != &token_) return ftdi::FT_INVALID_HANDLE;
  mode_ = mode;
  // Samples not yet read are lost on a mode change.
  pending_.clear();
  return ftdi::FT_OK;
}

ftdi::FtStatus ScriptedChip::setBaudRate(ftdi::FtHandle handle, std::uint32_t rate) {
  calls.push_back({"setBaudRate", rate, 0});
  if (!open_ || handle != &token_) return ftdi::FT_INVALID_HANDLE;
  return ftdi::FT_OK;
}

ftdi::FtStatus ScriptedChip::write(ftdi::FtHandle handle, const std::uint8_t* data,
                                   std::uint32_t count, std::uint32_t* written) {
  calls.push_back({"write", count, 0});
  *written = 0;
  if (!open_ || handle != &token_) return ftdi::FT_INVALID_HANDLE;
  writes.emplace_back(data, data + count);
  if (mode_ == ftdi::kBitModeSyncBang && count == 25) {
    sent.push_back(ByteFromExchangeStream(data));
    // An exhausted script answers 0xFF. A negative entry uses up its turn but queues nothing.
    int answer = answers.empty() ? 0xFF : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (answer >= 0) pending_ = SamplesAnswering(static_cast<std::uint8_t>(answer), ignoredFill);
  }
  *written = count;
  return ftdi::FT_OK;
}

ftdi::FtStatus ScriptedChip::read(ftdi::FtHandle handle, std::uint8_t* data, std::uint32_t count,
                                  std::uint32_t* got) {
  calls.push_back({"read", count, 0});
  *got = 0;
  if (!open_ || handle != &token_) return ftdi::FT_INVALID_HANDLE;
  std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(pending_.size()));
  if (shortReadTo > 0) n = std::min(n, shortReadTo);
  std::copy_n(pending_.begin(), n, data);
  // Whatever a short read left behind is dropped, so a second read cannot fetch the rest.
  pending_.clear();
  *got = n;
  return n == count ? ftdi::FT_OK : ftdi::FT_IO_ERROR;
}

}  // namespace isp_test
