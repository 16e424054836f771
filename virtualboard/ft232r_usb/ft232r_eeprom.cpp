// The FT232R's EEPROM image; see ft232r_eeprom.h for the layout.
#include "virtualboard/ft232r_usb/ft232r_eeprom.h"

#include <algorithm>
#include <vector>

#include "virtualboard/ft232r_usb/ft232r_descriptors.h"

namespace vboard {
namespace {

constexpr std::uint16_t kAddressMask = Ft232rEeprom::kWords - 1;
constexpr int kStringsAt = 0x18;
// Strings end where the checksum begins; the three descriptors, headers
// included, must fit in between.
constexpr int kStringsEnd = 2 * (Ft232rEeprom::kWords - 1);

}  // namespace

Ft232rEeprom::Ft232rEeprom(const std::string& manufacturer, const std::string& product,
                           const std::string& serial) {
  std::array<std::uint8_t, 2 * kWords> bytes{};
  auto put16 = [&](int at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  bytes[0x00] = 0x00;  // VCP driver, normal drive strength
  bytes[0x01] = 0x40;  // 64-byte endpoints
  put16(0x02, kFt232rVendorId);
  put16(0x04, kFt232rProductId);
  put16(0x06, kFt232rBcdDevice);
  bytes[0x08] = kFt232rConfigAttributes;
  bytes[0x09] = kFt232rMaxPower;
  bytes[0x0A] = 0x08;  // the serial number string is used
  bytes[0x0B] = 0x00;  // no data line inverted
  put16(0x0C, kFt232rBcdUsb);
  bytes[0x14] = 0x23;  // CBUS0 TXLED#, CBUS1 RXLED#
  bytes[0x15] = 0x10;  // CBUS2 TXDEN, CBUS3 PWREN#
  bytes[0x16] = 0x05;  // CBUS4 SLEEP#

  int at = kStringsAt;
  const std::string* texts[3] = {&manufacturer, &product, &serial};
  for (int k = 0; k < 3; ++k) {
    std::vector<std::uint8_t> d = StringDescriptorBytes(*texts[k]);
    // A string too long for the chip is cut, as the chip's own tools refuse
    // to write more than fits.
    const int room = std::max(2, kStringsEnd - at) & ~1;
    if (static_cast<int>(d.size()) > room) {
      d.resize(static_cast<std::size_t>(room));
      d[0] = static_cast<std::uint8_t>(room);
    }
    bytes[0x0E + 2 * k] = static_cast<std::uint8_t>(at | 0x80);
    bytes[0x0F + 2 * k] = d[0];
    std::copy(d.begin(), d.end(), bytes.begin() + at);
    at += static_cast<int>(d.size());
  }
  for (int w = 0; w < kWords; ++w) {
    words_[w] = static_cast<std::uint16_t>(bytes[2 * w] | bytes[2 * w + 1] << 8);
  }
  words_[kWords - 1] = Checksum(words_);
}

std::uint16_t Ft232rEeprom::read(std::uint16_t address) const {
  return words_[address & kAddressMask];
}

void Ft232rEeprom::write(std::uint16_t address, std::uint16_t word) {
  words_[address & kAddressMask] = word;
}

std::uint16_t Ft232rEeprom::Checksum(const std::array<std::uint16_t, kWords>& words) {
  std::uint16_t sum = 0xAAAA;
  for (int w = 0; w < kWords - 1; ++w) {
    sum = static_cast<std::uint16_t>(sum ^ words[w]);
    sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
  }
  return sum;
}

}  // namespace vboard
