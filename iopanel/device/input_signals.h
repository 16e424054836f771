// What the virtual device's inputs read at a given moment: four analog inputs
// drifting slowly over 0..1023 and eight digital inputs that change now and then.
#ifndef IOPANEL_DEVICE_INPUT_SIGNALS_H
#define IOPANEL_DEVICE_INPUT_SIGNALS_H

#include <cstdint>

namespace iopanel {

class InputSignals {
 public:
  virtual ~InputSignals() = default;
  virtual std::uint16_t analog(int channel, double seconds) = 0;
  virtual std::uint8_t digital(double seconds) = 0;
};

// Each analog input a sine of its own period; one digital input flips every
// two seconds, in an order that looks random but repeats.
class DriftingInputs final : public InputSignals {
 public:
  std::uint16_t analog(int channel, double seconds) override;
  std::uint8_t digital(double seconds) override;
};

}  // namespace iopanel

#endif
