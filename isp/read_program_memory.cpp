// ReadFlashBytes: the read instructions go out as one stream of three-state
// bits in synchronous bit-bang mode, in chunks as long as the driver can
// write before their samples are read (the FT232R's 256-byte read FIFO for
// a driver that reads only when asked, since the chip stops clocking when it
// is full; about a page for one that reads while it writes), each chunk read
// back before the next is written: one session at the caller's rate instead
// of one open-to-close transfer per byte. Every chunk costs a USB round trip
// (a frame and the chip's latency timer), so the longer the chunks, the
// closer the read-back comes to the pins' own pace.
#include "isp/read_program_memory.h"

#include <algorithm>

namespace isp {
namespace {

constexpr int kStatesPerByte = 24;
constexpr int kStatesPerBit = 3;
// The chip samples the pins just before it drives each state, so the sample
// at the clock-low state of a bit shows what the SCK-high state before it
// left on MISO: the bit the target put out for that clock.
constexpr int kBitSampleOffset = 2;

std::uint8_t DecodeByte(const std::uint8_t* samples) {
  std::uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const bool one = (samples[kBitSampleOffset + kStatesPerBit * bit] & kPinMiso) != 0;
    value = static_cast<std::uint8_t>((value << 1) | (one ? 1 : 0));
  }
  return value;
}

}  // namespace

std::array<std::uint8_t, 4> ReadProgramInstruction(int address) {
  const int word = address / 2;
  return {(address % 2) != 0 ? kReadProgramHigh : kReadProgramLow,
          static_cast<std::uint8_t>((word >> 8) & 0x3F), static_cast<std::uint8_t>(word & 0xFF),
          0x00};
}

std::vector<std::uint8_t> ReadFlashBytes(IspLink& link, const std::vector<int>& addresses,
                                         std::int32_t rate) {
  std::vector<std::uint8_t> stream;
  stream.reserve(4 * addresses.size());
  for (int address : addresses) {
    for (std::uint8_t b : ReadProgramInstruction(address)) stream.push_back(b);
  }
  return ReadInstructionAnswers(link, stream, rate);
}

std::vector<std::uint8_t> ReadInstructionAnswers(IspLink& link,
                                                 const std::vector<std::uint8_t>& stream,
                                                 std::int32_t rate) {
  const std::size_t answers = stream.size() / 4;
  std::vector<std::uint8_t> values;
  values.reserve(answers);
  D2xxUnit& unit = link.unit();
  unit.openDevice();
  unit.setDeviceBitMode(kDirectionMask, ftdi::kBitModeSyncBang);
  unit.setDeviceRate(rate);
  // All lines low, RESET included, as for every exchange: the target only
  // listens while held in reset, and SCK starts low.
  link.setPinImage(0);
  // Whole instruction bytes: 10 (240 states) in the chip's read FIFO.
  const std::size_t bytesPerChunk =
      std::max<std::size_t>(1, unit.synchronousWriteLimit() / kStatesPerByte);
  for (std::size_t first = 0; first < stream.size() && !unit.commandFailed();
       first += bytesPerChunk) {
    const std::size_t count = std::min<std::size_t>(bytesPerChunk, stream.size() - first);
    link.clearQueue();
    for (std::size_t k = 0; k < count; ++k) link.shiftOutQueued(stream[first + k]);
    const auto states = static_cast<std::uint32_t>(link.queueFill());
    unit.writeDevice(states);
    unit.readDevice(states);  // zeros where samples are missing
    for (std::size_t k = 0; k < count; ++k) {
      // The fourth byte of each instruction carries its answer.
      if ((first + k) % 4 == 3)
        values.push_back(DecodeByte(unit.readBuffer() + kStatesPerByte * k));
    }
  }
  unit.closeDevice();
  values.resize(answers, 0x00);  // a command ended by a failed call read no more
  return values;
}

}  // namespace isp
