// The I/O device's one-byte command protocol. Every byte goes out in its own
// SENDBYTE and every reply comes back through its own READBYTE; there is no
// framing, and a reply that does not come in time reads as the no-byte value.
#ifndef IOPANEL_DEVICE_PROTOCOL_H
#define IOPANEL_DEVICE_PROTOCOL_H

#include <cstdint>

#include "serialline/com_port.h"

namespace iopanel {

namespace command {
inline constexpr std::int32_t kSetDigitalOutputs = 0x10;
inline constexpr std::int32_t kReadDigitalInputs = 0x20;
inline constexpr std::int32_t kReadAinA = 0x38;
inline constexpr std::int32_t kReadAinB = 0x39;
inline constexpr std::int32_t kReadAinC = 0x3A;
inline constexpr std::int32_t kReadAinD = 0x3B;
inline constexpr std::int32_t kNextAnalogByte = 0x01;
inline constexpr std::int32_t kSetAoutA = 0x40;
inline constexpr std::int32_t kSetAoutB = 0x41;
}  // namespace command

void SendDigitalOutputs(serva::ComPort& port, std::int32_t outputByte);
void SendAnalogOutput(serva::ComPort& port, std::int32_t commandByte, std::int32_t value);

// 256 * high + low, or 0 when that is negative: a missing high byte always
// gives 0, a missing low byte after a high byte h >= 1 gives 256 * h - 1.
std::int64_t ReadAnalogInput(serva::ComPort& port, std::int32_t commandByte);

// The reply as READBYTE gives it, -1 included.
std::int32_t ReadDigitalInputs(serva::ComPort& port);

}  // namespace iopanel

#endif
