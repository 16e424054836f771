// The FT232R chips libftdi1 finds on USB (0403:6001, the only FTDI chip the
// board tool drives), with the strings each one reports; nothing is opened
// for transfers.
#pragma once

#include "ftdi/attached_chip.h"

namespace ftdi {

inline constexpr int kFt232rVendor = 0x0403;
inline constexpr int kFt232rProduct = 0x6001;

ChipListing ListLibftdiChips();

}  // namespace ftdi
