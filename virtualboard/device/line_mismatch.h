// What a byte becomes on a serial line whose two ends disagree on the rate.
// Both UARTs resynchronise on every start bit, so a few percent of error is
// harmless; beyond 3 % the receiver samples the wrong bits, as on a real line.
#pragma once

#include <cstdint>

namespace vboard::device {

inline constexpr double kRateTolerance = 0.03;

// True when `programRate` is within 3 % of `terminalRate` (both in baud).
bool RatesAgree(double programRate, double terminalRate);

// The byte a receiver at `rxRate` reads from an 8N1 frame sent at `txRate`:
// it sees the start edge, then samples each data bit at the middle of the bit
// as its own clock places it, least significant first. What it samples there
// is whatever the sender's line shows at that instant: start bit, one of the
// data bits, or the stop bit and idle line (1).
std::uint8_t SampledByte(std::uint8_t sent, double txRate, double rxRate);

// The byte as it arrives at the other end: unchanged while the rates agree,
// sampled otherwise. From the program's UART to the terminal, and back.
std::uint8_t ToTerminal(std::uint8_t sent, double programRate, double terminalRate);
std::uint8_t ToProgram(std::uint8_t sent, double programRate, double terminalRate);

}  // namespace vboard::device
