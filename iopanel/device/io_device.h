// The I/O device's side of the one-byte protocol: eight digital outputs, two
// 8-bit analog outputs, four 10-bit analog inputs and eight digital inputs.
#ifndef IOPANEL_DEVICE_IO_DEVICE_H
#define IOPANEL_DEVICE_IO_DEVICE_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "iopanel/device/input_signals.h"

namespace iopanel {

class IoDevice {
 public:
  // Told of every output that changes, as a line of text.
  using ChangeReport = std::function<void(const std::string& line)>;

  IoDevice(InputSignals& inputs, ChangeReport report);

  // Takes one received byte at the given time (seconds) and gives the reply
  // byte it calls for, if any.
  std::optional<std::uint8_t> receive(std::uint8_t byte, double seconds);

  std::uint8_t digitalOutputs() const { return digitalOutputs_; }
  std::uint8_t analogOutput(int channel) const {
    return analogOutputs_[static_cast<std::size_t>(channel)];
  }

 private:
  enum class Expect { kCommand, kDigitalOutputs, kAnalogOutput, kLowByteRequest };

  std::optional<std::uint8_t> answerCommand(std::uint8_t byte, double seconds);

  InputSignals& inputs_;
  ChangeReport report_;
  Expect expect_ = Expect::kCommand;
  int analogChannel_ = 0;
  std::uint8_t heldLowByte_ = 0;
  std::uint8_t digitalOutputs_ = 0;
  std::array<std::uint8_t, 2> analogOutputs_{};
};

}  // namespace iopanel

#endif
