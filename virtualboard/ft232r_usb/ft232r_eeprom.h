// The FT232R's internal EEPROM: 64 words that hold what the chip shows on
// the bus (vendor and product IDs, release, power, the three strings, the
// CBUS pin functions), laid out as the chip leaves the factory, with the
// checksum in its last word.
//
// - The address is 6 bits wide, so word 64 reads word 0 again: libftdi1
//   reads 128 words and finds the first 64 twice.
// - Layout (byte offsets): 02 vendor ID, 04 product ID, 06 release, 08 the
//   configuration's attributes, 09 max power in 2 mA, 0A chip options (08:
//   serial number used), 0C USB version, 0E/0F 10/11 12/13 offset (| 0x80)
//   and length of the maker, product and serial strings, which follow from
//   0x18 as string descriptors; 14..16 CBUS0..4: TXLED#, RXLED#, TXDEN,
//   PWREN#, SLEEP#.
// - Checksum: start at 0xAAAA; for words 0..62, xor the word in and rotate
//   left by one bit. Word 63 holds the result.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vboard {

class Ft232rEeprom {
 public:
  static constexpr int kWords = 64;

  // The factory image for a chip with these strings.
  Ft232rEeprom(const std::string& manufacturer, const std::string& product,
               const std::string& serial);

  // Any address; only its low 6 bits count.
  std::uint16_t read(std::uint16_t address) const;
  void write(std::uint16_t address, std::uint16_t word);

  // The checksum of words 0..62 of `words`, as word 63 must hold it.
  static std::uint16_t Checksum(const std::array<std::uint16_t, kWords>& words);

 private:
  std::array<std::uint16_t, kWords> words_{};
};

}  // namespace vboard
