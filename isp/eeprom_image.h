// EepromImage: the EEPROM bytes a file sets, for `torvik eeprom` and for the
// EEPROM part of a file `torvik flash` takes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "isp/atmega32.h"

namespace isp {

struct EepromImage {
  using Bytes = std::array<std::uint8_t, kEepromSize>;
  EepromImage() { clear(); }
  void clear() {
    bytes.fill(0xFF);
    loaded.reset();
  }
  bool empty() const { return loaded.none(); }
  // The EEPROM's pages of 4 bytes up to the last one the file set.
  int pageCount() const {
    for (int a = kEepromSize - 1; a >= 0; --a) {
      if (loaded.test(static_cast<std::size_t>(a))) return a / kEepromPageBytes + 1;
    }
    return 0;
  }

  // 0xFF where the file put no data.
  Bytes bytes;
  // The addresses the file set: only these are written and compared; the
  // rest of the EEPROM keeps what it holds.
  std::bitset<kEepromSize> loaded;
};

}  // namespace isp
