#include "iopanel/device_protocol.h"

void SendDigitalOutputs(DevicePort& port, std::int32_t output_byte) {
  port.SENDBYTE(command::kSetDigitalOutputs);
  port.SENDBYTE(output_byte);
}

void SendAnalogOutput(DevicePort& port, std::int32_t command_byte, std::int32_t value) {
  port.SENDBYTE(command_byte);
  port.SENDBYTE(value);
}

std::int64_t ReadAnalogInput(DevicePort& port, std::int32_t command_byte) {
  port.SENDBYTE(command_byte);
  const std::int64_t high = port.READBYTE();
  // The device holds the low byte back until it is asked for it.
  port.SENDBYTE(command::kNextAnalogByte);
  const std::int64_t low = port.READBYTE();
  const std::int64_t value = 256 * high + low;
  return value < 0 ? 0 : value;
}

std::int32_t ReadDigitalInputs(DevicePort& port) {
  port.SENDBYTE(command::kReadDigitalInputs);
  return port.READBYTE();
}
