// The FT232R's descriptors; see ft232r_descriptors.h.
#include "virtualboard/ft232r_usb/ft232r_descriptors.h"

#include <algorithm>

#include "virtualboard/ft232r_usb/ft232r_usb_device.h"

namespace vboard {
namespace {

constexpr std::uint8_t Lo(std::uint16_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
constexpr std::uint8_t Hi(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::array<std::uint8_t, kDeviceDescriptorSize> Ft232rDeviceDescriptor(std::uint16_t productId) {
  return {kDeviceDescriptorSize,
          kDescriptorDevice,
          Lo(kFt232rBcdUsb),
          Hi(kFt232rBcdUsb),
          0x00,
          0x00,
          0x00,  // class, subclass, protocol: per interface
          8,     // control endpoint packet size
          Lo(kFt232rVendorId),
          Hi(kFt232rVendorId),
          Lo(productId),
          Hi(productId),
          Lo(kFt232rBcdDevice),
          Hi(kFt232rBcdDevice),
          1,
          2,
          3,   // maker, product, serial number
          1};  // configurations
}

std::array<std::uint8_t, kConfigurationTotalSize> Ft232rConfigurationDescriptor() {
  using Chip = Ft232rUsbDevice;
  constexpr std::uint8_t kBulk = 0x02;
  return {// configuration
          9, kDescriptorConfiguration, Lo(kConfigurationTotalSize), Hi(kConfigurationTotalSize),
          1,  // interfaces
          Chip::kConfigurationValue, 0, kFt232rConfigAttributes, kFt232rMaxPower,
          // interface 0, alternate setting 0
          9, kDescriptorInterface, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2,
          // endpoints: bulk IN, then bulk OUT
          7, kDescriptorEndpoint, Chip::kEndpointIn, kBulk, Lo(Chip::kPacketSize),
          Hi(Chip::kPacketSize), 0,  //
          7, kDescriptorEndpoint, Chip::kEndpointOut, kBulk, Lo(Chip::kPacketSize),
          Hi(Chip::kPacketSize), 0};
}

std::vector<std::uint8_t> LanguageListDescriptor() {
  return {4, kDescriptorString, Lo(kUsbLanguageEnglishUs), Hi(kUsbLanguageEnglishUs)};
}

std::vector<std::uint8_t> StringDescriptorBytes(const std::string& text) {
  // bLength is one byte: 2 header bytes and at most 126 UTF-16 units.
  const std::size_t n = std::min<std::size_t>(text.size(), 126);
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * n), kDescriptorString};
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(static_cast<std::uint8_t>(text[k]));
    out.push_back(0);
  }
  return out;
}

}  // namespace vboard
