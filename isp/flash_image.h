// FlashImage: what the loader read from a HEX file and the upload programs.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "isp/atmega32.h"

namespace isp {

struct FlashImage {
  FlashImage() { clear(); }
  // Back to an empty image: every byte 0xFF, as an erased chip reads.
  void clear() {
    bytes.fill(0xFF);
    loaded.reset();
    highestAddress = 0;
  }

  // 0xFF where the file put no data.
  std::array<std::uint8_t, kFlashSize> bytes;
  // The addresses a data record stored, 0xFF bytes of the file included: the
  // bytes the upload reads back to verify.
  std::bitset<kFlashSize> loaded;
  // The highest address that received a data byte.
  std::uint16_t highestAddress = 0;
};

}  // namespace isp
