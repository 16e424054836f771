/*
 * Turns each request into a fixed sequence of single-byte sends and reads; the order matters,
 * since the device takes the byte after a set command as its value.
 */
#include "iopanel/device_protocol.h"

namespace iopanel {

void SendDigitalOutputs(serva::ComPort& port, std::int32_t outputByte) {
  port.sendByte(command::kSetDigitalOutputs);
  port.sendByte(outputByte);
}

void SendAnalogOutput(serva::ComPort& port, std::int32_t commandByte, std::int32_t value) {
  port.sendByte(commandByte);
  port.sendByte(value);
}

std::int64_t ReadAnalogInput(serva::ComPort& port, std::int32_t commandByte) {
  port.sendByte(commandByte);
  const std::int64_t high = port.readByte();
  // The device holds the low byte back until it is asked for it.
  port.sendByte(command::kNextAnalogByte);
  const std::int64_t low = port.readByte();
  // Without a high byte even the largest low byte gives -256 + 255 = -1, hence 0.
  const std::int64_t value = 256 * high + low;
  return value < 0 ? 0 : value;
}

std::int32_t ReadDigitalInputs(serva::ComPort& port) {
  port.sendByte(command::kReadDigitalInputs);
  return port.readByte();
}

}  // namespace iopanel
