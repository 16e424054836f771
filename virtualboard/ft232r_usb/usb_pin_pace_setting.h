// TORVIK_USB_PACE: the pin pace of every board plugged into the emulated bus,
// for any program on the libusb stand-in. "4" (what FT232R chips measure) or
// "16" (FTDI's note) pin states per second per unit of rate; "jitter" or
// "jitter:SEED" uneven states, each between 1/16 of the baud period and a
// whole one, drawn from SEED (a decimal number; "jitter" alone is seed 1),
// the same for the same seed. Unset or empty, the faults' own pace stays (4
// unless a test or benchmark chose another); any other value is refused with
// a line on stderr, and the board keeps that pace.
#pragma once

#include <cstdint>

#include "virtualboard/virtual_board.h"

namespace vboard {

inline constexpr std::uint64_t kDefaultJitterSeed = 1;

// Applies TORVIK_USB_PACE, read when a board is plugged in, to `faults`.
void ApplyUsbPinPaceSetting(BoardFaults& faults);

}  // namespace vboard
