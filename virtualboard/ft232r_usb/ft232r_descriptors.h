// The FT232R's USB descriptors as bytes on the wire, the one source for what
// GET_DESCRIPTOR answers, what libusb's descriptor structs hold and what the
// EEPROM image carries.
//
// Device: USB 2.0, class in the interface, 8-byte control endpoint, VID 0403,
// PID 6001, bcdDevice 0600 (libftdi1 takes the chip type R from it), strings
// 1 maker, 2 product, 3 serial number, one configuration. Configuration 1:
// bus-powered with remote wake-up, 90 mA, one vendor-class interface (FF FF
// FF, its name string 2) with bulk IN 0x81 and bulk OUT 0x02 of 64 bytes.
// Strings are UTF-16LE in language 0x0409 (English, US), the only one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vboard {

inline constexpr std::uint16_t kFt232rVendorId = 0x0403;
inline constexpr std::uint16_t kFt232rProductId = 0x6001;
inline constexpr std::uint16_t kFt232rBcdDevice = 0x0600;
inline constexpr std::uint16_t kFt232rBcdUsb = 0x0200;
inline constexpr std::uint8_t kFt232rConfigAttributes = 0xA0;  // bus-powered, remote wake-up
inline constexpr std::uint8_t kFt232rMaxPower = 45;            // 90 mA in 2 mA units
inline constexpr std::uint16_t kUsbLanguageEnglishUs = 0x0409;

inline constexpr std::uint8_t kDescriptorDevice = 1;
inline constexpr std::uint8_t kDescriptorConfiguration = 2;
inline constexpr std::uint8_t kDescriptorString = 3;
inline constexpr std::uint8_t kDescriptorInterface = 4;
inline constexpr std::uint8_t kDescriptorEndpoint = 5;

inline constexpr int kDeviceDescriptorSize = 18;
// Configuration, interface and two endpoints, as GET_DESCRIPTOR sends them.
inline constexpr int kConfigurationTotalSize = 9 + 9 + 7 + 7;

// `productId` is the FT232R's unless a test stands another FTDI chip on the
// bus (the tool must pass it by).
std::array<std::uint8_t, kDeviceDescriptorSize> Ft232rDeviceDescriptor(
    std::uint16_t productId = kFt232rProductId);
std::array<std::uint8_t, kConfigurationTotalSize> Ft232rConfigurationDescriptor();

// String descriptor 0: the list of languages.
std::vector<std::uint8_t> LanguageListDescriptor();
// A string descriptor for ASCII text (at most 126 characters are sent).
std::vector<std::uint8_t> StringDescriptorBytes(const std::string& text);

}  // namespace vboard
