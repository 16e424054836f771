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

class IoDevice {
 public:
  // Told of every output that changes, as a line of text.
  using ChangeReport = std::function<void(const std::string& line)>;

  IoDevice(InputSignals& inputs, ChangeReport report);

  // Takes one received byte at the given time (seconds) and gives the reply
  // byte it calls for, if any.
  std::optional<std::uint8_t> Receive(std::uint8_t byte, double seconds);

  std::uint8_t digital_outputs() const { return digital_outputs_; }
  std::uint8_t analog_output(int channel) const {
    return analog_outputs_[static_cast<std::size_t>(channel)];
  }

 private:
  enum class Expect { kCommand, kDigitalOutputs, kAnalogOutput, kLowByteRequest };

  std::optional<std::uint8_t> Command(std::uint8_t byte, double seconds);

  InputSignals& inputs_;
  ChangeReport report_;
  Expect expect_ = Expect::kCommand;
  int analog_channel_ = 0;
  std::uint8_t held_low_byte_ = 0;
  std::uint8_t digital_outputs_ = 0;
  std::array<std::uint8_t, 2> analog_outputs_{};
};

#endif
