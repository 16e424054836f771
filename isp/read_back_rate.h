// The pin rate of the read-back (the upload's verify, the verify alone, the
// flash read out) and of the command line's page writes: as fast as the
// target's clock allows, by its low fuse. A read that comes out wrong costs
// nothing but a second look at the safe rate; the window's page writes keep
// kPageRate.
#pragma once

#include <cstdint>

#include "isp/atmega32.h"
#include "isp/isp_link.h"

namespace isp {

// The read-back's rate when the low fuse names no clock to go by, and the
// rate at which a byte that differed at a faster one is read again: the
// rate the window writes the pages at, so a chip that took that upload reads
// back at it too. The same value as kPageRate, but a different reason.
inline constexpr std::int32_t kSafeReadBackRate = kPageRate;

// The clock to go by is TargetClockHz (atmega32.h): the board's, by the low
// fuse.

// The fastest rate at which every SCK phase lasts at least twice what the
// target needs at `clockHz`, on an FT232R at either pace; kSafeReadBackRate
// when there is no clock to go by.
std::int32_t FastestSafeReadRate(std::int32_t clockHz);

// The start of a read-back: reads the low fuse (at the exchange's slow rate,
// which every clock of the chip follows) and gives the rate to read the
// flash at. A fuse that does not read back cleanly gives kSafeReadBackRate.
// The target must be in programming mode and not busy.
std::int32_t ChooseReadBackRate(IspLink& link);

}  // namespace isp
