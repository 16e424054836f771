/*
 * Works out which byte arrives by replaying the sender's 8N1 frame against the receiver's clock, a
 * step skipped while the rates agree. Both directions share that path and differ in whose rate
 * sends. A rate of zero or below never agrees, so the byte ends as 0xFF.
 */
#include "virtualboard/device/line_mismatch.h"

#include <cmath>

namespace vboard::device {

bool RatesAgree(double programRate, double terminalRate) {
  if (programRate <= 0 || terminalRate <= 0) return false;
  return std::fabs(programRate - terminalRate) <= kRateTolerance * terminalRate;
}

std::uint8_t SampledByte(std::uint8_t sent, double txRate, double rxRate) {
  if (txRate <= 0 || rxRate <= 0) return 0xFF;  // a dead line reads as idle
  std::uint8_t received = 0;
  for (int k = 0; k < 8; ++k) {
    // Sender bit slots: 0 start, 1..8 data (LSB first), 9 on stop and idle.
    const double instant = (k + 1.5) / rxRate;
    // Sent at 9600 and received at 19200, k = 0 gives 0.75, slot 0, the start bit; k = 7 gives
    // 4.25, slot 4, which is sent bit 3.
    const long slot = static_cast<long>(std::floor(instant * txRate));
    int level = 1;
    if (slot == 0) {
      level = 0;
    } else if (slot >= 1 && slot <= 8) {
      level = (sent >> (slot - 1)) & 1;
    }
    received = static_cast<std::uint8_t>(received | (level << k));
  }
  return received;
}

std::uint8_t ToTerminal(std::uint8_t sent, double programRate, double terminalRate) {
  if (RatesAgree(programRate, terminalRate)) return sent;
  return SampledByte(sent, programRate, terminalRate);
}

std::uint8_t ToProgram(std::uint8_t sent, double programRate, double terminalRate) {
  if (RatesAgree(programRate, terminalRate)) return sent;
  return SampledByte(sent, terminalRate, programRate);
}

}  // namespace vboard::device
