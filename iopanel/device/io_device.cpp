/*
 * Decodes the panel's bytes one at a time as a state machine, with expect_ saying how the next
 * byte is read. receive() takes operand bytes itself and passes the rest to answerCommand(), which
 * replies at once, sets expect_ for the byte that follows, or does both. No time-out ends a
 * pending state, so an operand may come at any later time.
 */
#include "iopanel/device/io_device.h"

#include <bitset>
#include <utility>

namespace iopanel {

IoDevice::IoDevice(InputSignals& inputs, ChangeReport report)
    : inputs_(inputs), report_(std::move(report)) {}

std::optional<std::uint8_t> IoDevice::receive(std::uint8_t byte, double seconds) {
  switch (expect_) {
    case Expect::kDigitalOutputs:
      expect_ = Expect::kCommand;
      // Repeating the current value changes nothing and is not reported.
      if (byte != digitalOutputs_) {
        digitalOutputs_ = byte;
        if (report_) report_("Dout " + std::bitset<8>(byte).to_string());
      }
      return std::nullopt;
    case Expect::kAnalogOutput: {
      expect_ = Expect::kCommand;
      auto& output = analogOutputs_[static_cast<std::size_t>(analogChannel_)];
      if (byte != output) {
        output = byte;
        if (report_) {
          report_(std::string(analogChannel_ == 0 ? "AoutA " : "AoutB ") + std::to_string(byte));
        }
      }
      return std::nullopt;
    }
    case Expect::kLowByteRequest:
      expect_ = Expect::kCommand;
      if (byte == 0x01) return heldLowByte_;
      // Anything else drops the held low byte and is a command of its own.
      return answerCommand(byte, seconds);
    case Expect::kCommand:
      break;
  }
  return answerCommand(byte, seconds);
}

std::optional<std::uint8_t> IoDevice::answerCommand(std::uint8_t byte, double seconds) {
  switch (byte) {
    case 0x10:
      expect_ = Expect::kDigitalOutputs;
      return std::nullopt;
    case 0x20:
      return inputs_.digital(seconds);
    case 0x38:
    case 0x39:
    case 0x3A:
    case 0x3B: {
      const std::uint16_t value = inputs_.analog(byte - 0x38, seconds);
      // Both halves come from one sample, though the input drifts between requests: 700 is 0x02BC,
      // so 0x02 goes out now and 0xBC waits for 0x01.
      heldLowByte_ = static_cast<std::uint8_t>(value & 0xFF);
      expect_ = Expect::kLowByteRequest;
      return static_cast<std::uint8_t>(value >> 8);
    }
    case 0x40:
    case 0x41:
      analogChannel_ = byte - 0x40;
      expect_ = Expect::kAnalogOutput;
      return std::nullopt;
    default:
      return std::nullopt;  // not a command: the device ignores it
  }
}

}  // namespace iopanel
